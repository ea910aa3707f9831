// The cost of one password guess against each encryption a backup can have, measured through
// the code PKZIP and PKUNZIP use. The check an attacker must run per guess:
//   ZIP 2.0 ("ZipCrypto"): the key setup from the password and the 12-byte header through the
//     cipher (decrypting costs what encrypting does), then the check byte;
//   AES-256 (WinZip AE-2): PBKDF2-HMAC-SHA1 of the password and the member's salt (1000 rounds,
//     66 bytes) and the 2-byte verifier.
// One thread each; prints guesses per second and the ratio. Run by hand:
//   build/bin/bench_password_guess [seconds-per-format]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dosprogs/zipaes.h"
#include "dosprogs/zipcrypto.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string guess(unsigned long n) {
    std::string s = "guess-";
    do {
        s += char('a' + n % 26);
        n /= 26;
    } while (n);
    return s;
}

template <class F>
double perSecond(double seconds, F&& tryOne) {
    unsigned long n = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        for (int i = 0; i < 64; ++i) tryOne(n++);
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    return double(n) / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(0.2, std::atof(argv[1])) : 2.0;
    // A header as PKZIP writes it, and a salt and verifier as an AES member has them.
    dosprogs::ZipCrypto writer("the right password");
    const std::string header = writer.header(0x5a5a5a5a);
    unsigned char salt[16];
    for (int i = 0; i < 16; ++i) salt[i] = static_cast<unsigned char>(i * 37 + 11);
    dosprogs::zipaes::AesKeys right;
    dosprogs::zipaes::deriveKeys("the right password", salt, 16, 32, &right);

    volatile unsigned hits = 0;
    const double zip20 = perSecond(seconds, [&](unsigned long n) {
        dosprogs::ZipCrypto c(guess(n));
        char h[12];
        std::memcpy(h, header.data(), 12);
        c.encrypt(h, 12);
        if (h[11] == 0x5a) hits = hits + 1;
    });
    const double aes = perSecond(seconds, [&](unsigned long n) {
        dosprogs::zipaes::AesKeys k;
        dosprogs::zipaes::deriveKeys(guess(n), salt, 16, 32, &k);
        if (std::memcmp(k.verifier, right.verifier, 2) == 0) hits = hits + 1;
    });
    std::printf("ZIP 2.0 (ZipCrypto): %12.0f guesses/s per core  (%.3f us per guess)\n", zip20, 1e6 / zip20);
    std::printf("AES-256 (WinZip AE-2): %10.0f guesses/s per core  (%.1f us per guess)\n", aes, 1e6 / aes);
    std::printf("one AES-256 guess costs %.0f ZIP 2.0 guesses\n", zip20 / aes);
    return 0;
}
