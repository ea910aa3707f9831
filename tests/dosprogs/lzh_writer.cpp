/*
 * Builds the whole archive in memory, member by member, and writes it out in one go. Each header
 * is assembled without its first two bytes, because those hold its length and checksum.
 */
#include "lzh_writer.h"

#include <fstream>

namespace testsupport {

std::uint16_t lzhCrc16(const std::string& data) {
    std::uint16_t crc = 0;
    for (unsigned char c : data) {
        crc ^= c;
        // Low bit first: the single byte 0x01 ends as 0xC0C1.
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    }
    return crc;
}

namespace {

void put32(std::string* s, std::uint32_t v) {
    // Low byte first: 0x5A2C6000 goes out as 00 60 2C 5A.
    for (int k = 0; k < 4; ++k) *s += char((v >> (8 * k)) & 0xFF);
}

}  // namespace

std::string lzhArchive(const std::vector<LzhMember>& members) {
    std::string out;
    for (const auto& m : members) {
        std::string name = m.name;
        for (char& c : name)
            if (c == '/') c = '\\';
        std::string h;   // from the method on
        h += "-lh0-";
        // Packed and original size are equal because the data is stored.
        put32(&h, std::uint32_t(m.data.size()));
        put32(&h, std::uint32_t(m.data.size()));
        put32(&h, m.dosTime);
        h += char(0x20);   // attribute
        h += char(0);      // header level
        h += char(name.size());
        h += name;
        std::uint16_t crc = lzhCrc16(m.data);
        h += char(crc & 0xFF);
        h += char(crc >> 8);
        unsigned sum = 0;
        for (unsigned char c : h) sum += c;
        // The length leaves out these two bytes: 22 plus the name, so 27 for "a.txt".
        out += char(h.size());
        out += char(sum & 0xFF);
        out += h;
        out += m.data;
    }
    out += char(0);
    return out;
}

bool writeLzh(const std::filesystem::path& file, const std::vector<LzhMember>& members) {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << lzhArchive(members);
    return bool(f);
}

}  // namespace testsupport
