#pragma once
// File facts and operations with DOS meaning, on DOS paths.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doserror.h"

namespace plat {

// DOS attribute bits.
enum class Attr : std::uint8_t {
    None = 0,
    ReadOnly = 0x01,
    Hidden = 0x02,
    System = 0x04,
    Volume = 0x08,
    Directory = 0x10,
    Archive = 0x20,
};
constexpr Attr operator|(Attr a, Attr b) { return Attr(std::uint8_t(a) | std::uint8_t(b)); }
constexpr Attr operator&(Attr a, Attr b) { return Attr(std::uint8_t(a) & std::uint8_t(b)); }
constexpr Attr operator~(Attr a) { return Attr(~std::uint8_t(a) & 0x3F); }
constexpr bool has(Attr set, Attr bit) { return (std::uint8_t(set) & std::uint8_t(bit)) != 0; }

// Read-only = the owner's write bit is clear. Hidden, system and archive live in the extended
// attribute user.DOSATTRIB (as Samba keeps them); a name starting with "." counts as hidden.
// On a FAT file system the real DOS attributes are read and written.
//
// A change is whole or not at all: what was written is put back when a later step is refused.
// Setting read-only takes the write bits (owner, group, others) and notes which it took (in the
// extended attribute user.tolvane.writebits; where none can be kept, only the owner's bit is
// taken); clearing it gives back exactly those. The write bit is lifted for a change of hidden,
// system or archive on a read-only file, and put back after.
//
// `onlyFile`: the file the change is meant for (device and inode, as fileIdentity() gives). When
// the path now names another file (the one meant was deleted and its case twin is found) nothing
// is changed and the file counts as not found.
struct FileIdentity {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> fileIdentityOf(std::string_view dosPath);
DosError getAttributes(std::string_view dosPath, Attr* out);
DosError setAttributes(std::string_view dosPath, Attr attrs,            // Directory/Volume bits ignored
                       const std::optional<FileIdentity>& onlyFile = std::nullopt);
// For walks that hold a directory open: hidden, system and archive of the entry `name` in it
// as kept beside it (the FAT attribute byte when `fat`, else user.DOSATTRIB); None when unknown.
// `dirHostPath` is the same directory by path, for kernels that cannot read attributes below a
// descriptor.
Attr keptAttributesAt(int dirFd, const std::string& dirHostPath, const char* name, bool fat);
// Whether the open file or directory lies on a FAT file system.
bool onFatFileSystem(int fd);

bool fileExists(std::string_view dosPath);        // a regular file
bool directoryExists(std::string_view dosPath);
// Length in bytes, or -1 when the file cannot be found.
std::int64_t fileLength(std::string_view dosPath);

DosError copyFile(std::string_view from, std::string_view to);      // overwrites; keeps mtime
DosError renameFile(std::string_view from, std::string_view to);    // also moves; never overwrites
DosError deleteFile(std::string_view dosPath);
// The whole content of a small file the program keeps for itself (settings, a job's result).
// Only a regular file is read, and only when it holds at most `maxBytes`; anything else (a
// FIFO, a device, a link to /dev/zero, a directory, a larger file) gives nothing, as does a
// missing one. Opening never waits: a FIFO or a device is refused before it is opened.
std::optional<std::string> readSmallFile(std::string_view dosPath, std::size_t maxBytes);
DosError makeDirectory(std::string_view dosPath);
DosError removeDirectory(std::string_view dosPath);

// Free bytes on a drive (letter a..z, either case); negative when the drive is not ready.
std::int64_t freeBytes(char drive);

// One directory entry as the DOS lists see it.
struct DirEntry {
    std::string name;        // host name as stored (case kept)
    Attr attrs = Attr::None;
    std::int64_t size = 0;
    std::int64_t mtime = 0;  // seconds since the epoch
    bool special = false;    // a FIFO, socket or device (never a file a list offers: opening
                             // a FIFO waits for a writer)
};
// Entries of a DOS directory (no "." / ".."; names holding "\" left out), in case-insensitive
// order. Subdirectories: only the directories (and links to them), found by the entry types the
// file system gives, so that a directory of many files costs little to the directory list.
enum class ListWhat { Everything, Subdirectories };
DosError listDirectory(std::string_view dosDir, std::vector<DirEntry>* out,
                       ListWhat what = ListWhat::Everything);

// DOS wildcard match ("*", "?"; "*.*" also matches names without a dot), case-insensitive.
bool dosWildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace plat
