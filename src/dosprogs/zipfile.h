#pragma once
// Small facts read straight from a ZIP file: the end record, the archive comment, and the
// central directory's names, methods and flags.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dosprogs {

// Little-endian fields of the ZIP headers.
inline std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t le32(const unsigned char* p) { return std::uint32_t(le16(p)) | (std::uint32_t(le16(p + 2)) << 16); }
inline std::uint64_t le64(const unsigned char* p) { return std::uint64_t(le32(p)) | (std::uint64_t(le32(p + 4)) << 32); }

// The data of the first block `id` of a header's extra field (0x0001 Zip64, 0x7075 Unicode
// path, ...); nothing when there is none or the field is cut short before it ends.
std::optional<std::string_view> extraBlock(std::string_view extra, std::uint16_t id);

struct ZipEntry {
    std::string name;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;          // bit 0: encrypted
    std::uint64_t size = 0;           // uncompressed
    std::uint32_t crc = 0;
    std::uint16_t versionMadeBy = 0;  // high byte: the system that made it (0 = MS-DOS, 3 = Unix)
    std::uint32_t externalAttributes = 0;   // low byte: MS-DOS attributes; high 16 bits: Unix mode
    std::string extra;                // the central directory's extra field
    bool encrypted() const { return (flags & 1) != 0; }
};

struct ZipFacts {
    bool hasEndRecord = false;
    std::uint64_t endOffset = 0;      // where the end record starts
    std::uint16_t commentLength = 0;
    std::uint16_t diskNumber = 0;     // > 0 in the last volume of a split set
    bool zip64 = false;               // the end record is a Zip64 one (its disk number read there)
    bool centralRead = false;         // the central directory was read completely
    std::vector<ZipEntry> entries;
    bool anyEncrypted() const;
};

// Where a ZIP file's central directory is, as its end record (and the Zip64 end record, when a
// locator stands before it) says.
struct ZipEnd {
    bool found = false;
    std::uint64_t endOffset = 0;       // where the end record starts
    std::uint16_t commentLength = 0;
    bool zip64 = false;                // the Zip64 end record was read
    std::uint32_t disk = 0;            // this file's disk number (the Zip64 one when read)
    std::uint32_t centralDisk = 0;     // the disk on which the central directory starts
    std::uint64_t entryCount = 0;
    std::uint64_t centralSize = 0;
    std::uint64_t centralOffset = 0;   // as written (relative to the start of the archive)
    std::uint64_t centralEnd = 0;      // where it ends in this file: the (Zip64) end record
    // A volume of a split set: the directory starts or ends on another disk.
    bool isVolume() const { return disk != 0 || centralDisk != 0; }
};

// Reads the end record of the open file: the one whose comment reaches exactly to the end of
// the file, else the last one.
ZipEnd readZipEnd(int fd);

// Reads `n` bytes at `at`; false when the file is shorter or cannot be read.
bool readExactlyAt(int fd, std::uint64_t at, std::size_t n, std::string* out);

// Reads the end record and (when it lies in this file) the central directory.
ZipFacts readZipFacts(const std::filesystem::path& file);

// Replaces the archive comment in place. Returns false (errno set) when the file has no end
// record or cannot be written.
bool setZipComment(const std::filesystem::path& file, const std::string& comment);

// Turns text into the archive comment PKZIP writes for "-z": every line end becomes CR LF,
// a DOS end-of-file mark (Ctrl-Z) at the end is dropped, at most 65535 bytes.
std::string commentFromText(const std::string& text);

}  // namespace dosprogs
