#pragma once
// PKZIPFIX and ZIP2EXE.
//
// PKZIPFIX: "<archive>" → "pkfixed.zip" in the current directory, rebuilt from every intact
// member its local headers lead to (read in blocks, never the whole file at once): each member
// goes over as it is (encrypted ones too), its data checked against its CRC where that can be
// done without a password; a member cut short or damaged is named and left out. The central
// directory is written anew, with what the old one still says of each member (the system that
// made it, its attributes, its comment) and else with what its local header says (name and
// UTF-8 flag, time, extra fields). The archive comment stays; the file gets the source's
// permission bits. A file without an intact member leaves no "pkfixed.zip" and ends with 0. A
// self-extractor's program is put back in front of the repaired archive, the offsets counted
// from the start of the file.
// ZIP2EXE: "<archive> <destdir>" → "<base>.exe", Info-ZIP's self-extractor stub in front of
// the archive (offsets adjusted); "-e <program> <destdir>" → "<base>.zip", also from a program
// whose archive was put behind it without adjusting the offsets.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace dosprogs {

namespace zipfixcode {
inline constexpr int Ok = 0, CannotCreate = 1, BadZip = 3, DiskFull = 7, CannotOpen = 18,
                     Interrupted = 255;
}
namespace zip2execode {
inline constexpr int Ok = 0, BadZip = 1, NotZip = 2, CannotOpen = 7, DiskFull = 9,
                     Unsupported = 12, CannotWrite = 15, Interrupted = 255;
}

struct Zip2exeRequest {
    bool reverse = false;      // -e
    std::string source;
    std::string destination;   // "" = current directory
    std::string error;
};
Zip2exeRequest parseZip2exe(std::string_view tail);

// Member methods the self-extractor stub can extract.
bool sfxSupportsMethod(int method);

// Where the archive begins in a file (0 for a plain ZIP; the program's length for a
// self-extractor, whether its offsets were fixed or not), from the end record (or the Zip64
// one) and the lowest member the central directory names, as the shared directory reader
// reads them. Nothing when the directory cannot be read.
std::optional<std::uint64_t> archiveStart(const std::filesystem::path& file);

// How many intact members PKZIPFIX's scan of the open file (of `size` bytes) finds by their
// local headers: what a repair would keep.
std::size_t salvageableMembers(int fd, std::uint64_t size);

int runPkzipfix(std::string_view tail);
int runZip2exe(std::string_view tail);

}  // namespace dosprogs
