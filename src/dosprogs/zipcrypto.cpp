/*
 * Runs a three-word key state that the password seeds and every plaintext byte then advances, so
 * one object serves one member, its header first and its data after, in order.
 */
#include "zipcrypto.h"

#include <sys/random.h>
#include <zlib.h>

#include <cerrno>

namespace dosprogs {

ZipCrypto::ZipCrypto(const std::string& password) {
    for (unsigned char ch : password) update(ch);
}

void ZipCrypto::update(unsigned char plain) {
    // The order matters: k1_ takes the new k0_, and k2_ the new k1_.
    const z_crc_t* tab = get_crc_table();
    k0_ = tab[(k0_ ^ plain) & 0xFF] ^ (k0_ >> 8);
    k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
    k2_ = tab[(k2_ ^ (k1_ >> 24)) & 0xFF] ^ (k2_ >> 8);
}

void ZipCrypto::encrypt(char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char plain = static_cast<unsigned char>(p[i]);
        // t stays below 65536, so t * (t ^ 1) fits 32 unsigned bits.
        const std::uint32_t t = (k2_ | 2) & 0xFFFF;
        p[i] = char(plain ^ ((t * (t ^ 1)) >> 8));
        update(plain);
    }
}

void ZipCrypto::decrypt(char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t t = (k2_ | 2) & 0xFFFF;
        const unsigned char plain = static_cast<unsigned char>(p[i]) ^ static_cast<unsigned char>((t * (t ^ 1)) >> 8);
        p[i] = char(plain);
        // The keys advance on the decrypted byte, as in encrypt(), or the two would drift apart.
        update(plain);
    }
}

std::string ZipCrypto::header(std::uint32_t dosTime) {
    std::string h(12, '\0');
    std::size_t got = 0;
    while (got < 11) {
        ssize_t r = ::getrandom(h.data() + got, 11 - got, 0);
        if (r > 0) got += std::size_t(r);
        else if (errno != EINTR) break;
    }
    // A dosTime of 0x5A8C6B20 gives 0x6B.
    h[11] = char((dosTime >> 8) & 0xFF);
    encrypt(h.data(), h.size());
    return h;
}

}  // namespace dosprogs
