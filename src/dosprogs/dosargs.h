#pragma once
// The DOS command tail of a stand-in program: split by the C run-time rule, each argument
// remembering where it stood in the line, so that a value the caller wrote with blanks in it
// (a password, a member name, a directory) can be put back together exactly.
#include <cstddef>
#include <functional>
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

// The pieces a password with blanks arrives in: the C run-time rule splits "-smy pass" into
// "-smy" and "pass", and the stand-in cannot tell them from the archive's name by the text
// alone. The arguments right behind the switch word that are no switch are the password's
// pieces when another switch follows them; else they are its pieces up to the first one that
// starts a path (the archive), and none when no argument does.
struct PasswordPieces {
    // Where the archive's name begins.
    bool (*startsPath)(std::string_view arg);
    // "@list" ends the pieces, and "-@list" behind them is no switch (PKUNZIP's list files
    // follow the archive).
    bool listFilesFollow = false;
    // Arguments always left for the archive and the files behind it; with such a count the
    // pieces run up to it also when no argument starts a path (PKZIP: the archive and one
    // file specification).
    std::size_t keepBehind = 0;
};

struct PasswordTaken {
    std::size_t pieces = 0;                // arguments taken behind the switch word
    std::optional<std::string> refusal;    // the password cannot be used (passwordRefusal)
};

// Adds to `password` (the text glued to the switch in tokens[at]) the pieces behind it, with
// the blanks that stood between them, and applies the password rule to the result.
PasswordTaken takePasswordPieces(std::string_view line, const std::vector<Token>& tokens, std::size_t at,
                                 std::string* password, const PasswordPieces& rule);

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

// Applies the switch word tokens[*at] one switch at a time through `apply`. `apply` returns
// false for a switch the program does not have; the first such one is named in *error
// ("Unknown switch: -x"). When the word holds the password switch (`passwordLetter`, whose
// value `apply` keeps in *password) and `pieces` is given, the pieces behind it are added
// (takePasswordPieces) and *at moves past them. False when the password cannot be used: *error
// then says why, and the parse ends there.
bool applySwitchWord(std::string_view line, const std::vector<Token>& tokens, std::size_t* at,
                     const std::vector<SwitchSpec>& table, const std::function<bool(const Switch&)>& apply,
                     char passwordLetter, const PasswordPieces* pieces, std::optional<std::string>* password,
                     std::string* error);

// True for an argument that is a switch word ("-x..."); a lone "-" is not one.
bool isSwitchWord(std::string_view arg);

// True when the text starts with a drive letter and a colon ("c:", "C:\dir").
bool hasDrivePrefix(std::string_view text);

// True for an argument that begins a new path: "c:...", "\...", "/...".
bool startsPath(std::string_view arg);

// True for an argument naming a list file: "@c:\tvn.tmp".
bool isListFileArgument(std::string_view arg);

// The tokens at the given indices, in that order (for joinTokens over the arguments that are
// no switch: the blanks between them are taken from the line).
std::vector<Token> pickTokens(const std::vector<Token>& tokens, const std::vector<std::size_t>& indices);

// How many of `args` (the arguments that are no switch, in their order) make the archive's
// name, whose directory may hold blanks: the fewest that name an existing file (`isFile`),
// else up to the first that ends in one of `extensions`, else one. The name never runs on past
// an argument for which `startsNew` is true. `args` must not be empty.
std::size_t archiveArgumentCount(std::string_view line, const std::vector<Token>& args,
                                 const std::function<bool(const std::string&)>& isFile,
                                 const std::vector<std::string>& extensions,
                                 bool (*startsNew)(std::string_view) = startsPath);

}  // namespace dosprogs
