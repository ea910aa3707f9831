#pragma once
// Renaming a file, making and removing a directory, as the file manager does them. Each acts
// on the entry itself (a link is renamed or removed, never what it points to) and never
// replaces another entry.
#include <string>
#include <string_view>

#include "doserror.h"

namespace plat {

// A name DOS could hold: not empty, not "." or "..", no control character and none of
// * ? " < > | : (nor the separators \ and /). Blanks, long and non-ASCII names are allowed.
bool isLegalDosName(std::string_view name);

// Renames the file `from` to `to` (a DOS path; its directory may differ, on the same file
// system). Onto an existing name only when it is the same entry in another case (a change of
// case); any other existing name gives FileExists, nothing is replaced.
DosError renameEntry(std::string_view from, std::string_view to);

// Removes an empty directory (one holding only dot files is not empty), never recursively; a
// link to a directory is removed itself and its target stays untouched.
DosError removeDirectoryEntry(std::string_view dosPath);

}  // namespace plat
