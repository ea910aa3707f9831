/*
 * Splits command lines into arguments and quotes single arguments, by two rules that treat quotes
 * and backslashes differently. splitLine() and quoteArgument() choose the rule; both sides must
 * use the same one, or the text reads back changed. The C run-time side shares one scanner between
 * splitting a whole line and finding the end of its first argument.
 */
#include "cmdline.h"

namespace plat {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> splitTvndexinLine(std::string_view line) {
    std::vector<std::string> args;
    std::string cur;
    bool inArg = false;     // an unquoted argument has begun
    bool quoted = false;    // inside a quoted argument
    auto finish = [&] {
        // The quoted case matters only at the end of the line, where an unclosed quote still gives
        // its text if there is any.
        if (inArg || (quoted && !cur.empty())) args.push_back(cur);
        cur.clear();
        inArg = false;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\r') break;
        // Tested before the plain quote, so an escaped quote neither opens nor closes an argument.
        if (c == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
            cur += '"';
            ++i;
            if (!quoted) inArg = true;
            continue;
        }
        if (c == '"') {
            if (quoted) {
                // The closing quote ends the quoted argument; an empty pair gives none.
                if (!cur.empty()) args.push_back(cur);
                cur.clear();
                quoted = false;
            } else {
                // A quote splits even without a blank: a"b c"d gives the three arguments a, b c
                // and d.
                finish();
                quoted = true;
            }
            continue;
        }
        if (!quoted && isBlank(c)) {
            finish();
            continue;
        }
        cur += c;
        if (!quoted) inArg = true;
    }
    finish();
    return args;
}

namespace {

// Scans one argument by the C run-time rule starting at `i` (which must not be a blank).
// Appends its text to `out` and returns the offset behind it.
std::size_t scanCrtArgument(std::string_view line, std::size_t i, std::string* out) {
    bool quoted = false;
    while (i < line.size()) {
        char c = line[i];
        // Returning the line's end also stops the loop of splitCrtLine, even when the return
        // stands inside quotes.
        if (c == '\r') return line.size();
        if (!quoted && isBlank(c)) break;
        if (c == '\\') {
            std::size_t n = 0;
            while (i < line.size() && line[i] == '\\') { ++n; ++i; }
            if (i < line.size() && line[i] == '"') {
                // Three backslashes and a quote give one backslash and a literal quote; two give
                // one backslash and leave the quote to toggle.
                out->append(n / 2, '\\');
                if (n % 2 == 1) {
                    *out += '"';
                    ++i;
                }
                // An even count leaves the quote to toggle below.
            } else {
                out->append(n, '\\');
            }
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            ++i;
            continue;
        }
        *out += c;
        ++i;
    }
    return i;
}

std::size_t skipBlanks(std::string_view line, std::size_t i) {
    while (i < line.size() && isBlank(line[i])) ++i;
    return i;
}

}  // namespace

std::vector<std::string> splitCrtLine(std::string_view line) {
    std::vector<std::string> args;
    std::size_t i = skipBlanks(line, 0);
    // Blanks are skipped before every scan, so each pass consumes at least one character and the
    // loop ends.
    while (i < line.size() && line[i] != '\r') {
        std::string arg;
        i = scanCrtArgument(line, i, &arg);
        args.push_back(std::move(arg));
        i = skipBlanks(line, i);
    }
    return args;
}

std::size_t crtFirstArgumentEnd(std::string_view line) {
    std::size_t i = skipBlanks(line, 0);
    if (i >= line.size()) return line.size();
    std::string ignored;
    // Uses the scanner of splitCrtLine and drops the text, so both agree on where an argument
    // ends.
    return scanCrtArgument(line, i, &ignored);
}

std::string quoteCrtArgument(std::string_view arg) {
    // An empty argument needs its quotes, or it would vanish from the line.
    bool needs = arg.empty();
    for (char c : arg)
        if (isBlank(c) || c == '"' || c == '\r') needs = true;
    if (!needs) return std::string(arg);
    std::string out = "\"";
    // Backslashes are held back, since how many to write depends on the character after them.
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Doubles the backslashes waiting and adds one for the quote itself: one backslash and
            // a quote become three backslashes and a quote.
            out.append(backslashes * 2 + 1, '\\');
            out += '"';
        } else {
            out.append(backslashes, '\\');
            out += c;
        }
        backslashes = 0;
    }
    // These stand before the closing quote and would escape it if they were not doubled.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string quoteTvndexinArgument(std::string_view arg) {
    bool needs = false;
    for (char c : arg)
        if (isBlank(c) || c == '"') needs = true;
    if (!needs) return std::string(arg);
    std::string out = "\"";
    // Backslashes are copied singly, as this rule does not halve them.
    for (char c : arg) {
        if (c == '"') out += "\\\"";
        else out += c;
    }
    out += '"';
    return out;
}

std::vector<std::string> splitLine(LineRule rule, std::string_view line) {
    return rule == LineRule::Tvndexin ? splitTvndexinLine(line) : splitCrtLine(line);
}

std::string quoteArgument(LineRule rule, std::string_view arg) {
    return rule == LineRule::Tvndexin ? quoteTvndexinArgument(arg) : quoteCrtArgument(arg);
}

}  // namespace plat
