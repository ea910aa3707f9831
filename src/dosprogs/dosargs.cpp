/*
 * Splits a DOS command tail into arguments that remember their offsets, and uses those offsets to
 * rebuild values that contained blanks. tokenize comes first, and the functions that take both a
 * line and tokens need the very line it was given. For a switch word, applySwitchWord has
 * parseSwitchWord decode it, passes each switch to the caller's callback, and lets
 * takePasswordPieces claim the arguments behind a password. archiveArgumentCount then decides how
 * many of the remaining arguments form the archive's name.
 */
#include "dosargs.h"

#include <algorithm>
#include <cctype>

#include "dospaths.h"
#include "platform/cmdline.h"

namespace dosprogs {

std::vector<Token> tokenize(std::string_view line) {
    std::vector<Token> out;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size() || line[i] == '\r') break;
        std::size_t end = i + plat::crtFirstArgumentEnd(line.substr(i));
        // Only this argument's slice is split, so text loses its quoting while begin and end still
        // span the raw form.
        std::vector<std::string> one = plat::splitCrtLine(line.substr(i, end - i));
        Token t;
        t.text = one.empty() ? std::string() : one.front();
        t.begin = i;
        t.end = end;
        out.push_back(std::move(t));
        if (end >= line.size() || line[end] == '\r') break;
        i = end;
    }
    return out;
}

std::string joinTokens(std::string_view line, const std::vector<Token>& tokens, std::size_t first,
                       std::size_t last) {
    std::string out;
    for (std::size_t k = first; k < last && k < tokens.size(); ++k) {
        // The gap is copied from the line, so two blanks or a tab come back as typed. Nothing is
        // added before the first token.
        if (k > first) out.append(line.substr(tokens[k - 1].end, tokens[k].begin - tokens[k - 1].end));
        out += tokens[k].text;
    }
    return out;
}

// The result is a view into line and lives no longer than its storage. A last beyond the tokens
// gives an empty view, whereas joinTokens stops at the final token.
std::string_view rawTokens(std::string_view line, const std::vector<Token>& tokens, std::size_t first,
                           std::size_t last) {
    if (first >= last || last > tokens.size()) return {};
    return line.substr(tokens[first].begin, tokens[last - 1].end - tokens[first].begin);
}

namespace {

// True when the text leaves a quote open by the C run-time rule (a quote behind an even number
// of backslashes opens or closes a quoted stretch; behind an odd number it is a letter).
bool leavesQuoteOpen(std::string_view text) {
    // -g"my leaves a quote open; in -ga\"b the single backslash makes the quote a letter, so
    // nothing is open.
    bool open = false;
    std::size_t backslashes = 0;
    for (char c : text) {
        if (c == '"' && backslashes % 2 == 0) open = !open;
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    return open;
}

}  // namespace

std::optional<std::string> passwordRefusal(std::string_view value, std::string_view raw) {
    // Both tests are needed: for -g"my c:\a.arj the split has already removed the quote from
    // value, and only raw still shows that it was never closed.
    if (value.find('"') != std::string_view::npos || leavesQuoteOpen(raw))
        return std::string("The password cannot be used: it holds a double quote (\"), which cannot "
                           "be passed on to the archiver. Choose a password without it.");
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return std::string("The password cannot be used: it holds a line end.");
    return std::nullopt;
}

PasswordTaken takePasswordPieces(std::string_view line, const std::vector<Token>& tok, std::size_t at,
                                 std::string* password, const PasswordPieces& rule) {
    auto endsPieces = [&](const std::string& t) {
        return isSwitchWord(t) || (rule.listFilesFollow && isListFileArgument(t));
    };
    std::size_t j = at + 1;
    std::vector<std::size_t> run;
    while (j < tok.size() && !endsPieces(tok[j].text)) run.push_back(j++);
    // A "-@list" word stops the run through isSwitchWord, yet must not count as a following switch
    // when list files are expected, or the archive's name would be taken into the password.
    const bool switchFollows = j < tok.size() && isSwitchWord(tok[j].text) &&
                               !(rule.listFilesFollow && tok[j].text.rfind("-@", 0) == 0);
    std::size_t take = 0;
    if (switchFollows) {
        take = run.size();
    } else {
        // With keepBehind 2, a run of four arguments gives up two, and a run of two gives up none.
        if (rule.keepBehind > 0) take = run.size() > rule.keepBehind ? run.size() - rule.keepBehind : 0;
        for (std::size_t k = 0; k < run.size(); ++k)
            if (rule.startsPath(tok[run[k]].text)) {
                // With keepBehind set, a path can only shorten the take. Without it the path alone
                // sets the take: "-gmy pass c:\a.arj" takes "pass", while "-gmy a.arj" takes
                // nothing and leaves a.arj as the archive.
                take = rule.keepBehind > 0 ? std::min(take, k) : k;
                break;
            }
    }
    for (std::size_t k = 0; k < take; ++k) {
        const std::size_t piece = run[k];
        // The run starts right behind the switch word and has no holes, so piece - 1 is the switch
        // word itself for the first piece.
        password->append(line.substr(tok[piece - 1].end, tok[piece].begin - tok[piece - 1].end));
        *password += tok[piece].text;
    }
    PasswordTaken out;
    out.pieces = take;
    out.refusal = passwordRefusal(*password, rawTokens(line, tok, at, at + take + 1));
    return out;
}

// True does not mean that every switch was known: an unknown one sets *error and the rest of the
// word is still applied. Callers must look at *error as well.
bool applySwitchWord(std::string_view line, const std::vector<Token>& tokens, std::size_t* at,
                     const std::vector<SwitchSpec>& table, const std::function<bool(const Switch&)>& apply,
                     char passwordLetter, const PasswordPieces* pieces, std::optional<std::string>* password,
                     std::string* error) {
    bool hadPassword = false;
    for (const auto& sw : parseSwitchWord(tokens[*at].text, table)) {
        if (!apply(sw) && error->empty()) *error = std::string("Unknown switch: -") + sw.letter + sw.value;
        // parseSwitchWord has already put the letter into the table's case, so "-G" matches a
        // passwordLetter of 'g'.
        if (sw.letter == passwordLetter) hadPassword = true;
    }
    if (!hadPassword || !pieces || !*password) return true;
    // Extends the caller's password in place. *at moves only if the result is accepted, and then
    // stands on the last piece, so the caller's own increment reaches the next argument.
    PasswordTaken taken = takePasswordPieces(line, tokens, *at, &**password, *pieces);
    if (taken.refusal) {
        *error = *taken.refusal;
        return false;
    }
    *at += taken.pieces;
    return true;
}

bool isSwitchWord(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

bool hasDrivePrefix(std::string_view text) {
    // The cast matters because isalpha is undefined for negative char values, which bytes above
    // 127 can have.
    return text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

bool startsPath(std::string_view arg) {
    return hasDrivePrefix(arg) || (!arg.empty() && (arg[0] == '\\' || arg[0] == '/'));
}

bool isListFileArgument(std::string_view arg) { return !arg.empty() && arg[0] == '@'; }

std::vector<Token> pickTokens(const std::vector<Token>& tokens, const std::vector<std::size_t>& indices) {
    std::vector<Token> out;
    out.reserve(indices.size());
    for (std::size_t i : indices) out.push_back(tokens[i]);
    return out;
}

std::size_t archiveArgumentCount(std::string_view line, const std::vector<Token>& args,
                                 const std::function<bool(const std::string&)>& isFile,
                                 const std::vector<std::string>& extensions,
                                 bool (*startsNew)(std::string_view)) {
    // Existing files win over extensions, and the shortest name is tried first: for "c:\my
    // files\a.arj c:\out" that is "c:\my", then "c:\my files\a.arj". The third argument starts a
    // path and ends the search.
    for (std::size_t e = 0; e < args.size(); ++e) {
        if (e > 0 && startsNew(args[e].text)) break;
        if (isFile(joinTokens(line, args, 0, e + 1))) return e + 1;
    }
    // No file matched, so an extension marks the end: in the same line "files\a.arj" ends in
    // ".arj" and the count is 2.
    for (std::size_t e = 0; e < args.size(); ++e) {
        if (e > 0 && startsNew(args[e].text)) break;
        for (const auto& x : extensions)
            if (endsWithNoCase(args[e].text, x)) return e + 1;
    }
    return 1;
}

namespace {

const SwitchSpec* findSpec(char c, const std::vector<SwitchSpec>& table) {
    for (const auto& s : table)
        if (s.letter == c) return &s;
    // Runs only after the whole table had no exact match, so a table may hold 'p' and 'P' as
    // different switches.
    for (const auto& s : table)
        if (std::tolower(static_cast<unsigned char>(s.letter)) ==
            std::tolower(static_cast<unsigned char>(c)))
            return &s;
    return nullptr;
}

}  // namespace

std::vector<Switch> parseSwitchWord(std::string_view arg, const std::vector<SwitchSpec>& table) {
    std::vector<Switch> out;
    std::size_t i = 1;   // behind the leading "-"
    while (i < arg.size()) {
        char c = arg[i++];
        if (c == '-') continue;   // a new group begins
        const SwitchSpec* spec = findSpec(c, table);
        Switch sw;
        sw.letter = spec ? spec->letter : c;
        ValueKind kind = spec ? spec->kind : ValueKind::None;
        // A "-" is not taken as the value: "-e-s" gives e without a value, then s.
        if (kind == ValueKind::OneChar && i < arg.size() && arg[i] != '-') {
            sw.value = std::string(1, arg[i++]);
        } else if (kind == ValueKind::Rest) {
            // Nothing can follow such a switch in the same word: "-gab-u" gives g the value "ab-u"
            // and no u.
            sw.value = std::string(arg.substr(i));
            i = arg.size();
        }
        out.push_back(std::move(sw));
    }
    return out;
}

}  // namespace dosprogs
