#pragma once
// Traditional PKWARE encryption ("ZipCrypto"), the one PKZIP 2 wrote and every reader knows.
#include <cstddef>
#include <cstdint>
#include <string>

namespace dosprogs {

class ZipCrypto {
public:
    explicit ZipCrypto(const std::string& password);
    // Encrypts in place, going on from the bytes before.
    void encrypt(char* p, std::size_t n);
    // Decrypts in place, going on from the bytes before.
    void decrypt(char* p, std::size_t n);
    // The twelve bytes in front of an encrypted member: random, the last one the check byte that
    // readers compare with the high byte of the DOS time (the member has a data descriptor).
    std::string header(std::uint32_t dosTime);

private:
    void update(unsigned char plain);
    std::uint32_t k0_ = 0x12345678, k1_ = 0x23456789, k2_ = 0x34567890;
};

}  // namespace dosprogs
