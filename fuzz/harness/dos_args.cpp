// The stand-ins' DOS argument splitter: tokens with their places in the line, the switch words
// and the password pieces. Tokens lie inside the line in order, and the raw text of every run of
// tokens is a piece of the line.
#include "dosprogs/dosargs.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dosprogs;
    const std::string_view line = fuzz::asText(data, size);
    const std::vector<Token> tok = tokenize(line);
    std::size_t last = 0;
    for (const Token& t : tok) {
        FUZZ_CHECK(t.begin >= last && t.begin < t.end && t.end <= line.size());
        last = t.end;
    }
    if (!tok.empty()) {
        (void)joinTokens(line, tok, 0, tok.size());
        (void)joinTokens(line, tok, tok.size() / 2, tok.size() + 3);
        const std::string_view raw = rawTokens(line, tok, 0, tok.size());
        FUZZ_CHECK(raw.data() >= line.data() && raw.data() + raw.size() <= line.data() + line.size());
    }
    // PKZIP's and PKUNZIP's switch tables in short: flags, one-character values, the rest.
    static const std::vector<SwitchSpec> table = {
        {'a', ValueKind::None}, {'r', ValueKind::None}, {'P', ValueKind::None}, {'e', ValueKind::OneChar},
        {'s', ValueKind::Rest}, {'b', ValueKind::Rest}, {'z', ValueKind::None}, {'@', ValueKind::Rest},
    };
    const PasswordPieces zipRule{startsPath, false, 2};
    const PasswordPieces unzipRule{startsPath, true, 0};
    for (std::size_t i = 0; i < tok.size(); ++i) {
        const std::string& a = tok[i].text;
        (void)isListFileArgument(a);
        (void)hasDrivePrefix(a);
        if (!isSwitchWord(a)) continue;
        (void)parseSwitchWord(a, table);
        for (const PasswordPieces* rule : {&zipRule, &unzipRule}) {
            std::size_t at = i;
            std::optional<std::string> password = std::string();
            std::string error;
            applySwitchWord(line, tok, &at, table, [](const Switch&) { return true; }, 's', rule, &password,
                            &error);
            FUZZ_CHECK(at >= i && at < tok.size());
        }
    }
    std::vector<std::size_t> plain;
    for (std::size_t i = 0; i < tok.size(); ++i)
        if (!isSwitchWord(tok[i].text)) plain.push_back(i);
    if (!plain.empty()) {
        const std::vector<Token> args = pickTokens(tok, plain);
        const std::size_t n = archiveArgumentCount(
            line, args, [](const std::string& s) { return s.size() % 7 == 3; }, {".zip", ".exe"});
        FUZZ_CHECK(n >= 1 && n <= args.size());
        (void)joinTokens(line, args, 0, n);
        (void)joinTokens(line, args, n, args.size());
    }
    (void)passwordRefusal(line, line);
    return 0;
}
