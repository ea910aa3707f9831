#pragma once
// Writes LHA archives for tests: level-0 headers, stored (-lh0-) members, CRC-16. Debian has
// no LHA archiver that creates archives; this is enough for lhasa to extract.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct LzhMember {
    std::string name;        // stored name; "/" or "\" separate directories
    std::string data;
    std::uint32_t dosTime = 0x5A2C6000;   // 2025-01-12 12:00:00 (DOS date << 16 | time)
};

// The CRC-16 that LHA uses (polynomial 0xA001, reflected, start 0).
std::uint16_t lzhCrc16(const std::string& data);

// The archive bytes for the members (ends with the zero end mark).
std::string lzhArchive(const std::vector<LzhMember>& members);

bool writeLzh(const std::filesystem::path& file, const std::vector<LzhMember>& members);

}  // namespace testsupport
