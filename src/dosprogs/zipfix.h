#pragma once
// PKZIPFIX and ZIP2EXE.
//
// PKZIPFIX: "<archive>" → "pkfixed.zip" in the current directory, rebuilt with zip -FF from
// every intact member and tested; members that fail the test are left out. A file without
// any ZIP data leaves no "pkfixed.zip" and ends with 0. A self-extractor's program is put back
// in front of the repaired archive.
// ZIP2EXE: "<archive> <destdir>" → "<base>.exe", Info-ZIP's self-extractor stub in front of
// the archive (offsets adjusted); "-e <program> <destdir>" → "<base>.zip", also from a program
// whose archive was put behind it without adjusting the offsets.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exitmap.h"
#include "toolreports.h"   // damagedMembers

namespace dosprogs {

namespace zipfixcode {
inline constexpr int Ok = 0, CannotCreate = 1, BadZip = 3, DiskFull = 7, CannotOpen = 18,
                     Interrupted = 255;
}
namespace zip2execode {
inline constexpr int Ok = 0, BadZip = 1, NotZip = 2, CannotOpen = 7, DiskFull = 9,
                     Unsupported = 12, CannotWrite = 15, Interrupted = 255;
}

const std::vector<CodeRow>& zipfixExitTable();   // zip -FF → PKZIPFIX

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
// self-extractor, whether its offsets were fixed or not), from the end record and the lowest
// member the central directory names. Nothing when there is no readable end record.
std::optional<std::uint64_t> archiveStart(const std::string& fileBytes);

// True when the file holds a local header's signature anywhere (PKZIPFIX's first look: a file
// without one holds nothing to salvage).
bool hasLocalHeader(const std::filesystem::path& file);

int runPkzipfix(std::string_view tail);
int runZip2exe(std::string_view tail);

}  // namespace dosprogs
