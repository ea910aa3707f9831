#pragma once
// File names as the file system holds them, carried in a QString without loss. A Linux name is
// any string of bytes: valid UTF-8 reads as its characters; every byte that is not part of valid
// UTF-8 (a Latin-1 "caf\xE9.txt") reads as the lone low surrogate U+DC80 + byte, which valid UTF-8
// never gives. nameBytes() turns such a text back into exactly the bytes it came from, so that
// every command reaches the file the list shows.
#include <QString>
#include <string>
#include <string_view>

namespace controls {

QString nameText(std::string_view bytes);
std::string nameBytes(const QString& text);

}  // namespace controls
