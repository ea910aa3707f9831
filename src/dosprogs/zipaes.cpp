/*
 * Encrypts and decrypts ZIP members in the AE-1 and AE-2 formats, where AES in counter mode hides
 * the data and a shortened HMAC-SHA1 over the encrypted bytes protects it. A password and a salt
 * give the keys, the keys give a stream object, and that object handles a member's bytes in order
 * while its counter and HMAC move on together. A new member starts with a header of salt and
 * verifier, goes through the stream and ends with the MAC. Reading follows the same layout,
 * inflates where needed and gives its verdict after the MAC has been compared. Buffers that held
 * keys are wiped once the stream has been set up from them.
 */
#include "zipaes.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "zipfile.h"

namespace dosprogs::zipaes {

namespace {

// The HMAC implementation, fetched once for every thread.
EVP_MAC* hmacAlgorithm() {
    // The object is kept until the process ends. A failed fetch leaves null here for good, and
    // each stream made afterwards reports itself as not ok.
    static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

// ECB is used only to encrypt counter blocks, never the data itself. The default covers 32, the
// one other size deriveKeys lets through.
const EVP_CIPHER* ecbFor(int keyBytes) {
    switch (keyBytes) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    default: return EVP_aes_256_ecb();
    }
}

bool randomBytes(unsigned char* p, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        // getrandom may deliver less than asked or be interrupted by a signal, so the loop goes on
        // until the buffer is full.
        ssize_t r = ::getrandom(p + got, n - got, 0);
        if (r > 0) got += std::size_t(r);
        else if (r < 0 && errno != EINTR) return false;
    }
    return true;
}

bool writeFull(int fd, const char* p, std::size_t n, int* err) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A write that takes nothing without an error is reported as a full disk, so the
            // caller gets an errno that means something.
            if (err) *err = w < 0 ? errno : ENOSPC;
            return false;
        }
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

}  // namespace

std::optional<AesField> aesFieldOf(std::string_view extra) {
    std::optional<std::string_view> b = extraBlock(extra, kExtraId);
    // The seven bytes are version (2), "AE" (2), strength (1) and the real compression method (2),
    // numbers low byte first. For strength 3 and deflate they are 02 00 41 45 03 08 00. Longer
    // blocks pass and their extra bytes are ignored; values are judged in isAesEntry.
    if (!b || b->size() < 7) return std::nullopt;
    const auto* x = reinterpret_cast<const unsigned char*>(b->data());
    if (x[2] != 'A' || x[3] != 'E') return std::nullopt;
    AesField f;
    f.version = le16(x);
    f.strength = x[4];
    f.method = le16(x + 5);
    return f;
}

std::string aesExtraBlock(std::uint16_t method) {
    std::string b;
    zipfmt::put16(b, kExtraId);
    zipfmt::put16(b, 7);
    // Version 2 means that the MAC alone vouches for the data; readMember compares the CRC only
    // for version 1. Strength 3 below has to match the 32-byte key and 16-byte salt that newMember
    // uses.
    zipfmt::put16(b, 2);
    b += "AE";
    b += char(3);
    zipfmt::put16(b, method);
    return b;
}

std::string carriedAesBlock(std::string_view extra) {
    std::string out;
    forEachExtraBlock(extra, [&](std::uint16_t id, std::string_view data) {
        // Copies the first matching block with its id and length, byte for byte; later duplicates
        // are dropped. The result is empty when there is none.
        if (id == kExtraId && out.empty()) {
            zipfmt::put16(out, id);
            zipfmt::put16(out, std::uint32_t(data.size()));
            out.append(data);
        }
    });
    return out;
}

bool isAesEntry(std::uint16_t method, std::string_view extra) {
    if (method != kMethod) return false;
    std::optional<AesField> f = aesFieldOf(extra);
    return f && (f->version == 1 || f->version == 2) && f->strength >= 1 && f->strength <= 3 &&
           (f->method == 0 || f->method == 8);
}

bool deriveKeys(const std::string& password, const unsigned char* salt, int saltBytes, int keyBytes, AesKeys* out) {
    if (keyBytes != 16 && keyBytes != 24 && keyBytes != 32) return false;
    unsigned char k[2 * 32 + kVerifierBytes];
    // One derivation yields three parts in a row: encryption key, MAC key, verifier. With 16-byte
    // keys they start at 0, 16 and 32, with 32-byte keys at 0, 32 and 64, the case the buffer is
    // sized for.
    const int n = 2 * keyBytes + kVerifierBytes;
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt, saltBytes, kIterations, EVP_sha1(), n, k) != 1)
        return false;
    out->keyBytes = keyBytes;
    std::memcpy(out->enc, k, std::size_t(keyBytes));
    std::memcpy(out->mac, k + keyBytes, std::size_t(keyBytes));
    std::memcpy(out->verifier, k + 2 * keyBytes, kVerifierBytes);
    OPENSSL_cleanse(k, sizeof k);
    return true;
}

struct AesStream::Impl {
    EVP_CIPHER_CTX* ecb = nullptr;
    EVP_MAC_CTX* hmac = nullptr;
    std::uint64_t counter = 0;             // of the last block made
    unsigned char stream[16 * 64] = {};    // key stream not yet used
    // Starting as "all used" makes the first crypt call fill the key stream.
    std::size_t used = sizeof stream;
    ~Impl() {
        if (ecb) EVP_CIPHER_CTX_free(ecb);
        if (hmac) EVP_MAC_CTX_free(hmac);
        OPENSSL_cleanse(stream, sizeof stream);
    }
    bool refill() {
        unsigned char blocks[sizeof stream] = {};
        for (std::size_t b = 0; b < sizeof stream / 16; ++b) {
            // The first block is number 1, not 0, and the number is stored low byte first in the
            // first 8 of 16 bytes. OpenSSL's own CTR mode counts high byte first, so the blocks
            // are built here and encrypted 64 at a time.
            std::uint64_t c = ++counter;
            for (int i = 0; i < 8; ++i) blocks[b * 16 + std::size_t(i)] = static_cast<unsigned char>(c >> (8 * i));
        }
        int outLen = 0;
        if (EVP_EncryptUpdate(ecb, stream, &outLen, blocks, int(sizeof blocks)) != 1 || outLen != int(sizeof blocks))
            return false;
        used = 0;
        return true;
    }
};

AesStream::AesStream(const AesKeys& keys) : d_(std::make_unique<Impl>()) {
    d_->ecb = EVP_CIPHER_CTX_new();
    EVP_MAC* alg = hmacAlgorithm();
    d_->hmac = alg ? EVP_MAC_CTX_new(alg) : nullptr;
    // A constructor cannot return a failure, so each early return leaves the object not ok;
    // callers must test ok() before using it.
    if (!d_->ecb || !d_->hmac) return;
    if (EVP_EncryptInit_ex(d_->ecb, ecbFor(keys.keyBytes), nullptr, keys.enc, nullptr) != 1) return;
    EVP_CIPHER_CTX_set_padding(d_->ecb, 0);
    char sha1[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, sha1, 0), OSSL_PARAM_construct_end()};
    if (EVP_MAC_init(d_->hmac, keys.mac, std::size_t(keys.keyBytes), params) != 1) return;
    ok_ = true;
}

// Defined here because Impl is a complete type only in this file, and unique_ptr needs that to
// delete it.
AesStream::~AesStream() = default;

void AesStream::crypt(char* p, std::size_t n) {
    Impl& d = *d_;
    while (n > 0) {
        if (d.used == sizeof d.stream && !d.refill()) {
            ok_ = false;
            return;
        }
        // Unused key stream is kept between calls, so a member may be cut into pieces of any size.
        // After 1500 bytes one refill of 1024 is spent and 476 bytes of the next; the following
        // call goes on at 476.
        std::size_t k = std::min(n, sizeof d.stream - d.used);
        for (std::size_t i = 0; i < k; ++i) p[i] = char(static_cast<unsigned char>(p[i]) ^ d.stream[d.used + i]);
        d.used += k;
        p += k;
        n -= k;
    }
}

void AesStream::encrypt(char* p, std::size_t n) {
    // The MAC covers the encrypted bytes, so encryption comes first here, while decrypt feeds the
    // MAC before it changes the buffer.
    crypt(p, n);
    if (EVP_MAC_update(d_->hmac, reinterpret_cast<const unsigned char*>(p), n) != 1) ok_ = false;
}

void AesStream::decrypt(char* p, std::size_t n) {
    if (EVP_MAC_update(d_->hmac, reinterpret_cast<const unsigned char*>(p), n) != 1) ok_ = false;
    crypt(p, n);
}

// Finishes the HMAC, so call it once, after the last byte. On failure it returns zero bytes that
// mean nothing: check ok() before comparing or storing them.
std::string AesStream::mac() {
    unsigned char full[EVP_MAX_MD_SIZE];
    std::size_t len = 0;
    if (EVP_MAC_final(d_->hmac, full, &len, sizeof full) != 1 || len < std::size_t(kMacBytes)) {
        ok_ = false;
        return std::string(kMacBytes, '\0');
    }
    return std::string(reinterpret_cast<const char*>(full), kMacBytes);
}

std::optional<NewMember> newMember(const std::string& password) {
    // Each member needs a fresh salt: the counter restarts at 1, so the same password and salt
    // would repeat the same key stream.
    unsigned char salt[16];
    if (!randomBytes(salt, sizeof salt)) return std::nullopt;
    AesKeys keys;
    if (!deriveKeys(password, salt, int(sizeof salt), 32, &keys)) return std::nullopt;
    NewMember m;
    m.header.assign(reinterpret_cast<const char*>(salt), sizeof salt);
    m.header.append(reinterpret_cast<const char*>(keys.verifier), kVerifierBytes);
    m.stream = std::make_unique<AesStream>(keys);
    OPENSSL_cleanse(&keys, sizeof keys);
    if (!m.stream->ok()) return std::nullopt;
    return m;
}

// Decrypts one member to outFd, or only tests it when outFd is negative. Data is written before
// the MAC has been compared, so what lies in outFd counts only when the outcome is Good.
ReadOutcome readMember(int fd, const CentralEntry& ce, const std::string& password, int outFd, int* err) {
    std::optional<AesField> f = aesFieldOf(ce.extra);
    if (!isAesEntry(ce.method, ce.extra) || !f) return ReadOutcome::Unsupported;
    unsigned char lh[30];
    if (!preadAll(fd, lh, sizeof lh, ce.offset) || le32(lh) != zipfmt::kLocalSig) return ReadOutcome::Unreadable;
    // The name and extra lengths come from the local header, since its extra field may differ from
    // the central one. With the header at 1000, a name of 8 and an extra field of 11 bytes, the
    // data starts at 1049.
    const std::uint64_t dataAt = ce.offset + sizeof lh + le16(lh + 26) + le16(lh + 28);
    const std::uint64_t overhead = std::uint64_t(f->saltBytes() + kVerifierBytes + kMacBytes);
    // Without this check the unsigned subtraction for `left` would wrap round to a huge length.
    if (ce.csize < overhead) return ReadOutcome::Unreadable;
    unsigned char head[16 + kVerifierBytes];
    const std::size_t headBytes = std::size_t(f->saltBytes() + kVerifierBytes);
    if (!preadAll(fd, head, headBytes, dataAt)) return ReadOutcome::Unreadable;
    AesKeys keys;
    if (!deriveKeys(password, head, f->saltBytes(), f->keyBytes(), &keys)) return ReadOutcome::Unsupported;
    // The verifier is a quick test that spares reading the member. It is short, so a wrong
    // password can match by chance; then the MAC comparison fails.
    if (CRYPTO_memcmp(keys.verifier, head + f->saltBytes(), kVerifierBytes) != 0) return ReadOutcome::WrongPassword;
    AesStream aes(keys);
    OPENSSL_cleanse(&keys, sizeof keys);
    if (!aes.ok()) return ReadOutcome::Unsupported;

    const bool deflated = f->method == 8;
    z_stream z{};
    // Negative window bits select raw deflate data, which has no zlib header or checksum.
    bool zOk = !deflated || inflateInit2(&z, -15) == Z_OK;
    if (!zOk) return ReadOutcome::Unsupported;
    // Releases the inflate state on each of the returns below; for a stored member it was never
    // set up.
    struct ZEnd {
        z_stream* z;
        bool on;
        ~ZEnd() { if (on) inflateEnd(z); }
    } zEnd{&z, deflated};

    std::uint64_t left = ce.csize - overhead, at = dataAt + headBytes, produced = 0;
    std::uint32_t crc = 0;
    // A stored member has no end mark, so its stream counts as ended from the start and the final
    // checks work for both methods.
    bool dataGood = true, streamEnded = !deflated, writeFailed = false;
    std::vector<char> in(256 * 1024), out(256 * 1024);
    auto emit = [&](const char* p, std::size_t n) {
        produced += n;
        if (f->version == 1) crc = std::uint32_t(crc32_z(crc, reinterpret_cast<const Bytef*>(p), n));
        if (outFd >= 0 && !writeFailed && !writeFull(outFd, p, n, err)) writeFailed = true;
    };
    while (left > 0) {
        const std::size_t k = std::size_t(std::min<std::uint64_t>(left, in.size()));
        if (!preadAll(fd, in.data(), k, at)) return ReadOutcome::Unreadable;
        at += k;
        left -= k;
        aes.decrypt(in.data(), k);
        // Reading goes on after bad data or a failed write because the MAC needs every encrypted
        // byte; only then can changed data be told from the other failures.
        if (!dataGood || writeFailed) continue;   // the rest is only authenticated
        if (!deflated) {
            emit(in.data(), k);
            continue;
        }
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = uInt(k);
        while (z.avail_in > 0 && dataGood) {
            if (streamEnded) {
                dataGood = false;   // bytes after the end of the deflate stream
                break;
            }
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            int rc = inflate(&z, Z_NO_FLUSH);
            // Z_BUF_ERROR only says that no progress was possible this time, so it does not
            // condemn the data.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) dataGood = false;
            emit(out.data(), out.size() - z.avail_out);
            if (rc == Z_STREAM_END) streamEnded = true;
            // Stops data that inflates beyond its declared size after at most one output buffer
            // too much.
            if (produced > ce.usize) dataGood = false;
        }
    }
    // Input can run out while inflate still holds output. A full buffer means there may be more,
    // so the loop repeats; room left over without the end of the stream means the data is cut
    // short.
    while (deflated && dataGood && !streamEnded && !writeFailed) {
        // The last output of the stream, when its input is all taken.
        z.next_in = nullptr;
        z.avail_in = 0;
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        int rc = inflate(&z, Z_FINISH);
        emit(out.data(), out.size() - z.avail_out);
        if (rc == Z_STREAM_END) streamEnded = true;
        else if (z.avail_out != 0 || produced > ce.usize) dataGood = false;
    }
    unsigned char stored[kMacBytes];
    // `at` has moved past the encrypted data by now and points to the stored MAC.
    if (!preadAll(fd, stored, kMacBytes, at)) return ReadOutcome::Unreadable;
    const std::string mac = aes.mac();
    if (!aes.ok()) return ReadOutcome::Unsupported;
    // The MAC is judged first, so altered input is named as such even when it also broke inflation
    // or the disk was full.
    if (CRYPTO_memcmp(mac.data(), stored, kMacBytes) != 0) return ReadOutcome::Tampered;
    if (writeFailed) return ReadOutcome::WriteFailed;
    if (!dataGood || !streamEnded || produced != ce.usize || (f->version == 1 && crc != ce.crc))
        return ReadOutcome::BadData;
    return ReadOutcome::Good;
}

const char* outcomeWords(ReadOutcome r) {
    switch (r) {
    case ReadOutcome::Good: return "OK";
    case ReadOutcome::WrongPassword: return "wrong password";
    case ReadOutcome::Tampered: return "authentication failed: changed data, or a wrong password";
    // Also said for a broken deflate stream or a wrong length, not just for a CRC that differs.
    case ReadOutcome::BadData: return "CRC error";
    case ReadOutcome::Unreadable: return "incomplete";
    case ReadOutcome::Unsupported: return "unsupported encryption";
    case ReadOutcome::WriteFailed: return "cannot be written";
    }
    return "";
}

}  // namespace dosprogs::zipaes
