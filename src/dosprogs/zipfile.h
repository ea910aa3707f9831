#pragma once
// The one reader of ZIP end records and central directories: the small facts the stand-ins
// read straight from a ZIP file (end record, archive comment, the central directory's names,
// methods and flags), and the pieces PKZIP's update path builds its directory from.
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

// The ZIP format's numbers, and its little-endian fields as a writer appends them.
namespace zipfmt {

inline constexpr std::uint32_t kLocalSig = 0x04034b50, kCentralSig = 0x02014b50, kEndSig = 0x06054b50,
                               kEnd64Sig = 0x06064b50, kLocator64Sig = 0x07064b50, kDescriptorSig = 0x08074b50;
inline constexpr std::uint64_t k32 = 0xFFFFFFFFu;
inline constexpr std::uint16_t kFlagEncrypted = 1, kFlagDescriptor = 8, kFlagUtf8 = 0x0800;
inline constexpr std::uint16_t kMadeByUnix = (3 << 8) | 30;

inline void put16(std::string& s, std::uint32_t v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
inline void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
inline void put64(std::string& s, std::uint64_t v) {
    put32(s, std::uint32_t(v & k32));
    put32(s, std::uint32_t(v >> 32));
}

}  // namespace zipfmt

// Calls f(id, data) for each block of a header's extra field, in order; a block cut short
// ends the walk (it and what follows are not passed on).
template <class F>
void forEachExtraBlock(std::string_view extra, F&& f) {
    const auto* x = reinterpret_cast<const unsigned char*>(extra.data());
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::size_t len = le16(x + at + 2);
        if (at + 4 + len > extra.size()) break;
        f(le16(x + at), extra.substr(at + 4, len));
        at += 4 + len;
    }
}

// Where a member's deflate stream may be taken up afresh: a piece that starts with an empty
// window on a byte boundary, `data` bytes into the member's (unencrypted) data and `file` bytes
// into the file it holds. PKZIP's writer lists them in a private block of the central header
// that other readers skip: id kRestartsId, its size, one byte version (1), then for each restart
// its data and its file offset (8 bytes each, little-endian), both increasing, at most
// kMaxRestarts of them (a member with more lists every second, third, ... one).
namespace zipfmt {
struct Restart {
    std::uint64_t data = 0, file = 0;
    bool operator==(const Restart&) const = default;
};
inline constexpr std::uint16_t kRestartsId = 0x7654;
inline constexpr std::size_t kMaxRestarts = 4000;
// The block for `restarts` (empty when there are none).
std::string restartsBlock(const std::vector<Restart>& restarts);
}  // namespace zipfmt

// The restarts of a central header's extra field, checked against the member's sizes: none
// when there is no such block or it is damaged (cut short, another version, offsets that do not
// increase or lie outside the member).
std::vector<zipfmt::Restart> readRestarts(std::string_view extra, std::uint64_t csize, std::uint64_t usize);

// The data of the first block `id` of a header's extra field (0x0001 Zip64, 0x7075 Unicode
// path, ...); nothing when there is none or the field is cut short before it ends.
std::optional<std::string_view> extraBlock(std::string_view extra, std::uint16_t id);

// One header of a central directory, its fields as written (a Zip64 archive's 0xFFFFFFFF
// markers stand as they are; the extra field is whole).
struct CentralEntry {
    std::uint16_t madeBy = zipfmt::kMadeByUnix, needed = 20, flags = 0, method = 8;
    std::uint32_t dosTime = 0, crc = 0;
    std::uint64_t csize = 0, usize = 0, offset = 0;
    std::uint16_t internalAttr = 0;
    std::uint32_t externalAttr = 0;
    std::string name, extra, comment;
};

// Fills the fields the header marks as too large (0xFFFFFFFF: usize, csize, offset, in that
// order) from the Zip64 block of its extra field.
void readZip64Values(CentralEntry* e);

// Reads the central header at `at` of a central directory. Nothing when no header starts
// there or its name and extra field do not fit; else the position just after the header's
// comment (beyond the end of `cd` when the comment is cut short; the comment holds what there is).
std::optional<std::size_t> readCentralHeader(std::string_view cd, std::size_t at, CentralEntry* out);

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
    bool unreadable = false;           // the end of the file could not be read
    bool exact = false;                // the end record's comment reaches exactly to the end of the file
    bool zip64Lost = false;            // a Zip64 locator stands before it, but no Zip64 end record where it says
    std::uint64_t endOffset = 0;       // where the end record starts
    std::uint16_t commentLength = 0;
    std::string comment;
    bool zip64 = false;                // the Zip64 end record was read
    std::uint16_t endDisk = 0, endCentralDisk = 0;   // the disk numbers as the end record itself says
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
bool preadAll(int fd, void* buf, std::size_t n, std::uint64_t at);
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
