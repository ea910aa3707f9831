#pragma once
// The DOS command tail of a stand-in program: split by the C run-time rule, each argument
// remembering where it stood in the line, so that a value the caller wrote with blanks in it
// (a password, a member name, a directory) can be put back together exactly.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dosprogs {

struct Token {
    std::string text;        // the argument as the C run-time rule gives it
    std::size_t begin = 0;   // where it starts in the line
    std::size_t end = 0;     // just behind it
};

// Splits a command tail (a leading blank is usual) into arguments with their positions.
std::vector<Token> tokenize(std::string_view line);

// The texts of tokens [first, last) joined with the blanks that stood between them in `line`
// (blanks only; the tokens' own quoting is undone).
std::string joinTokens(std::string_view line, const std::vector<Token>& tokens, std::size_t first,
                       std::size_t last);

// The text of tokens [first, last) exactly as it stands in the line, quotes included.
std::string_view rawTokens(std::string_view line, const std::vector<Token>& tokens, std::size_t first,
                           std::size_t last);

// The one password rule of every stand-in. A password reaches the real tool only through an
// environment variable in double quotes ("-P "<password>""), or as one line of a response
// file: a double quote or a line end in it cannot be passed on. `value` is the password as the
// command tail gives it; `raw` is its switch word with the pieces taken for it, as they stand in
// the line (rawTokens): a quote left open there has swallowed the rest of the line, archive and
// files included. Returns the plain words for the DOS box when the password cannot be used,
// else nothing; the stand-in then ends with its code for bad parameters.
std::optional<std::string> passwordRefusal(std::string_view value, std::string_view raw);

// One switch of a PKZIP-style switch word: a letter (or "&") with the text glued to it.
struct Switch {
    char letter = 0;        // 'u', 'r', 'P', '&', 'e', 's', 'd', 'b', 'z', '@', ...
    std::string value;      // "0" for "e0", the password for "s", "c:\" for "b", ...
};

// What a letter of a switch word takes as its value.
enum class ValueKind {
    None,        // a flag: "r"
    OneChar,     // the next character, if any: "e0", "ex"
    Rest,        // the rest of the whole argument, "-" included: "s<password>", "b<dir>"
};

struct SwitchSpec {
    char letter;
    ValueKind kind;
};

// Parses one argument that starts with "-" into its switches: "-urPme0-sabc" gives u, r, P,
// m, e="0", s="abc". A "-" inside the word only starts a new group. Letters the table does not
// know give a Switch with that letter and no value (the caller decides what to do with it).
// Letters compare case-sensitively first, then case-insensitively.
std::vector<Switch> parseSwitchWord(std::string_view arg, const std::vector<SwitchSpec>& table);

// True for an argument that is a switch word ("-x..."); a lone "-" is not one.
bool isSwitchWord(std::string_view arg);

// True when the text starts with a drive letter and a colon ("c:", "C:\dir").
bool hasDrivePrefix(std::string_view text);

}  // namespace dosprogs
