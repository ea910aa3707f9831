#pragma once
// The central directory of an existing ZIP archive, as PKZIP's writer reads it to update the
// archive: every entry with its Zip64 values filled in, the offsets as positions in the file
// (data in front of the archive, a self-extractor, moves them all), and the archive's comment.
// A volume of a set is refused: a set is never updated.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dosprogs {

// The ZIP format's numbers and its little-endian fields.
namespace zipfmt {

inline constexpr std::uint32_t kLocalSig = 0x04034b50, kCentralSig = 0x02014b50, kEndSig = 0x06054b50,
                               kEnd64Sig = 0x06064b50, kLocator64Sig = 0x07064b50, kDescriptorSig = 0x08074b50;
inline constexpr std::uint64_t k32 = 0xFFFFFFFFu;
inline constexpr std::uint16_t kFlagEncrypted = 1, kFlagDescriptor = 8, kFlagUtf8 = 0x0800;
inline constexpr std::uint16_t kMadeByUnix = (3 << 8) | 30;

inline std::uint16_t get16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t get32(const unsigned char* p) { return get16(p) | (std::uint32_t(get16(p + 2)) << 16); }
inline std::uint64_t get64(const unsigned char* p) { return get32(p) | (std::uint64_t(get32(p + 4)) << 32); }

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

// One entry of a central directory.
struct CentralEntry {
    std::uint16_t madeBy = zipfmt::kMadeByUnix, needed = 20, flags = 0, method = 8;
    std::uint32_t dosTime = 0, crc = 0;
    std::uint64_t csize = 0, usize = 0, offset = 0;
    std::uint16_t internalAttr = 0;
    std::uint32_t externalAttr = 0;
    std::string name, extra, comment;   // extra without its Zip64 field
};

// What an update keeps of the archive it replaces.
struct OldArchive {
    std::vector<CentralEntry> entries;   // offsets are positions in the file
    std::uint64_t cdStart = 0;           // where the central directory begins in the file
    std::string comment;
};

// Reads n bytes at `at`; false at an error or the end of the file.
bool preadAll(int fd, void* buf, std::size_t n, std::uint64_t at);

// False (why set, in zip's words) when the archive cannot be read or is a volume of a set.
bool readOldArchive(const std::filesystem::path& path, OldArchive* out, std::string* why);

}  // namespace dosprogs
