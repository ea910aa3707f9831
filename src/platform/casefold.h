#pragma once
// Case-insensitive comparison of names as DOS did it, for every letter Linux names may hold:
// the UTF-8 text is decoded and each character lower-cased (bytes that are no valid UTF-8
// stand for themselves).
#include <string>
#include <string_view>

namespace plat {

std::u32string foldCase(std::string_view utf8);
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace plat
