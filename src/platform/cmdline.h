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
// standing alone it gives an empty argument.
std::vector<std::string> splitCrtLine(std::string_view line);

// Quotes one argument so that splitCrtLine gives it back unchanged.
std::string quoteCrtArgument(std::string_view arg);

}  // namespace plat
