#pragma once
// Splitting a command line into arguments.
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// TVNDEXIN's own rule: blanks and tabs separate; a double quote ends the argument in progress
// and starts a quoted one that the next double quote ends; `\"` is a literal quote; an empty
// pair of quotes gives no argument; a carriage return ends the line.
std::vector<std::string> splitTvndexinLine(std::string_view line);

// The ordinary C run-time rule DOS and Windows programs apply to their command tail: blanks and
// tabs separate; a double quote toggles quoting without ending the argument (-s"my pass" is the
// one argument `-smy pass`); `\"` is a literal quote; "" inside an argument gives nothing,
// standing alone it gives an empty argument. Backslashes are ordinary characters except in front
// of a double quote, where 2n backslashes give n and the quote toggles, and 2n+1 backslashes
// give n and a literal quote (so "c:\dir\\" is `c:\dir\`). A carriage return ends the line.
std::vector<std::string> splitCrtLine(std::string_view line);

// Quotes one argument so that splitCrtLine gives it back unchanged.
std::string quoteCrtArgument(std::string_view arg);

// Quotes one argument for TVNDEXIN's rule: an argument holding blanks, tabs or quotes is put in
// double quotes with every quote written as \". (The rule cannot express an empty argument, nor
// a quoted argument whose last character is a backslash.)
std::string quoteTvndexinArgument(std::string_view arg);

// The two rules by name, for code that is handed one of them.
enum class LineRule { Tvndexin, Crt };
std::vector<std::string> splitLine(LineRule rule, std::string_view line);
std::string quoteArgument(LineRule rule, std::string_view arg);

// Offset just behind the first argument of `line` by the C run-time rule (leading blanks
// skipped); line.size() when the line holds one argument or none.
std::size_t crtFirstArgumentEnd(std::string_view line);

}  // namespace plat
