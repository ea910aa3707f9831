#pragma once
// The central directory of an existing ZIP archive, as PKZIP's writer reads it to update the
// archive: every entry with its Zip64 values filled in, the offsets as positions in the file
// (data in front of the archive, a self-extractor, moves them all), and the archive's comment.
// A volume of a set is refused: a set is never updated.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zipfile.h"

namespace dosprogs {

// What an update keeps of the archive it replaces.
// Every entry has its Zip64 values filled in and its extra field without the Zip64 block.
struct OldArchive {
    std::vector<CentralEntry> entries;   // offsets are positions in the file
    std::uint64_t cdStart = 0;           // where the central directory begins in the file
    std::string comment;
};

// False (why set, in zip's words) when the archive cannot be read or is a volume of a set.
bool readOldArchive(const std::filesystem::path& path, OldArchive* out, std::string* why);
// The same from an open archive; `name` names it in the words of `why`.
bool readOldArchive(int fd, const std::string& name, OldArchive* out, std::string* why);

}  // namespace dosprogs
