#pragma once
// AES-256 encryption of ZIP members as WinZip defines it (AE-1 and AE-2), the encryption PKZIP
// writes when a password is given, and the one PKUNZIP reads beside ZipCrypto.
//
// A member's data: a random salt (16 bytes for AES-256; 8 and 12 for AES-128 and -192, which
// are read), the 2-byte password verifier, the compressed data encrypted with AES in counter
// mode (a 16-byte little-endian counter that starts at 1), and 10 bytes of HMAC-SHA1 over the
// encrypted data. The keys and the verifier come from PBKDF2-HMAC-SHA1 of the password and the
// salt, 1000 rounds. The member's method is 99; the extra block 0x9901 holds the real method
// (0 stored, 8 deflated), the version (AE-2 stores the CRC as 0: the authentication code
// checks the data) and the strength. AES, HMAC and PBKDF2 are OpenSSL's libcrypto.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dosprogs {

struct CentralEntry;

namespace zipaes {

inline constexpr std::uint16_t kMethod = 99, kExtraId = 0x9901, kNeeded = 51;
inline constexpr int kIterations = 1000, kVerifierBytes = 2, kMacBytes = 10;

// What a member's 0x9901 block says.
struct AesField {
    int version = 2;          // 1: AE-1 (the CRC is kept), 2: AE-2 (the CRC is 0)
    int strength = 3;         // 1 AES-128, 2 AES-192, 3 AES-256
    std::uint16_t method = 8; // the real compression method
    int keyBytes() const { return 8 + 8 * strength; }
    int saltBytes() const { return 4 + 4 * strength; }
};

// The block of a header's extra field; nothing when there is none or it is not WinZip's.
std::optional<AesField> aesFieldOf(std::string_view extra);
// The whole 0x9901 block (id and size included) for an AE-2, AES-256 member of `method`.
std::string aesExtraBlock(std::uint16_t method);
// The 0x9901 block as it stands in `extra`, id and size included; "" when there is none.
std::string carriedAesBlock(std::string_view extra);
// A method-99 entry whose block PKUNZIP's own reader takes: AES of any strength, stored or
// deflated.
bool isAesEntry(std::uint16_t method, std::string_view extra);

// The keys of one member, derived from the password and its salt.
struct AesKeys {
    int keyBytes = 32;
    unsigned char enc[32] = {}, mac[32] = {};
    unsigned char verifier[kVerifierBytes] = {};
};
bool deriveKeys(const std::string& password, const unsigned char* salt, int saltBytes, int keyBytes, AesKeys* out);

// AES in WinZip's counter mode with the HMAC-SHA1 over the encrypted bytes, going on from the
// bytes before.
class AesStream {
public:
    explicit AesStream(const AesKeys& keys);
    ~AesStream();
    AesStream(const AesStream&) = delete;
    AesStream& operator=(const AesStream&) = delete;
    bool ok() const { return ok_; }
    void encrypt(char* p, std::size_t n);
    void decrypt(char* p, std::size_t n);
    // The authentication code of everything so far (the first 10 bytes of the HMAC).
    std::string mac();

private:
    void crypt(char* p, std::size_t n);
    struct Impl;
    std::unique_ptr<Impl> d_;
    bool ok_ = false;
};

// A new AES-256 member for the writer: random salt (getrandom), keys and the header that goes
// in front of the data (salt and verifier). Nothing when no random bytes could be had or
// libcrypto failed.
struct NewMember {
    std::string header;
    std::unique_ptr<AesStream> stream;
};
std::optional<NewMember> newMember(const std::string& password);

// The outcome of reading one AES member.
enum class ReadOutcome {
    Good,
    WrongPassword,   // the verifier does not match: nothing was decrypted
    Tampered,        // the authentication code does not match the data
    BadData,         // the data do not inflate, or their size or (AE-1) CRC is not the stored one
    Unreadable,      // the archive cannot be read there (cut short, no local header)
    Unsupported,     // a strength or method this reader does not know
    WriteFailed,     // the output could not be written (errno in `err`)
};

// Reads the member `ce` (offset: its position in the file; csize and usize whole) from the
// open archive, checks the password and the authentication code and writes the data to
// `outFd` (-1: only checked, as a test). The output is only good when the outcome is Good: a
// caller places nothing else. `err` gets errno of a failed write.
ReadOutcome readMember(int archiveFd, const CentralEntry& ce, const std::string& password, int outFd,
                       int* err = nullptr);

// The words PKUNZIP shows for an outcome ("wrong password", "authentication failed", ...).
const char* outcomeWords(ReadOutcome r);

}  // namespace zipaes
}  // namespace dosprogs
