#pragma once
// PKZIP's own ZIP writer: new archives and updates compressed on every core.
//
// Every file is deflated at the level asked, within 2 % of the size Info-ZIP's zip gives at that
// level: by zlib, or at the default and the best level by libdeflate where a probe shows that it
// keeps to that size (zipwriter.cpp); a file larger than one piece is cut into pieces of
// kPieceBytes that are deflated side by side, each ended on a byte boundary without ending the
// stream (a zlib piece primed with the 32 KB in front of it), so that the pieces joined are one
// deflate stream. One thread writes the members in order, each as soon as
// it is ready, while the others compress the ones behind it.
//
// The archive is written beside the old one and replaces it by one rename only when it is
// complete: a full disk, an unreadable old archive or an interrupt leave the old archive as it
// was. Members of the old archive that stay are copied byte for byte.
//
// What goes into a member: the name as given (bit 11 on a name that isNonAsciiUtf8), the DOS
// time, an extended timestamp (seconds, UTC) and the owner as Info-ZIP writes them, the Unix mode, Zip64 fields where a size or an
// offset needs them; with a password AES-256 as WinZip's AE-2 (zipaes.h: the keys derived and,
// for a member of one piece, the data encrypted on the workers), or ZipCrypto (traditional
// PKWARE encryption) when `zip20` asks for it.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zipfile.h"

namespace dosprogs {

inline constexpr std::int64_t kPieceBytes = std::int64_t(1) << 20;

// One file to archive, with what the walk's stat found out about it.
struct ZipSource {
    std::string host;        // path on this system
    std::string stored;      // name in the archive ("/" separators)
    std::int64_t size = 0;
    std::time_t mtime = 0;
    std::time_t atime = 0;
    mode_t mode = 0644;
    uid_t uid = 0;
    gid_t gid = 0;
    // A symbolic link whose target is missing: stored as a link member (Info-ZIP's "-y"), its
    // data the target's name, read with readlink; `size` is the name's length.
    bool link = false;
    bool directory = false;  // an (empty) directory: a member "name/" without data
};

// Deflates the first files of a backup while the walk is still looking for the rest, so that
// the two overlap: the walk offers each file it finds, and writeZip takes the pieces made for
// the files it then writes (ZipWriteRequest::early) and deflates the rest itself. It takes
// files only up to about the bytes the writer keeps in flight anyway, so it adds no memory to
// a backup; what it made for a file that is not archived after all is let go.
class EarlyDeflater {
public:
    // `level` the archive will be written at (0 .. 9); `threads` as in ZipWriteRequest.
    explicit EarlyDeflater(int level, int threads = 0);
    ~EarlyDeflater();
    EarlyDeflater(const EarlyDeflater&) = delete;
    EarlyDeflater& operator=(const EarlyDeflater&) = delete;

    void offer(const ZipSource& source);
    // Takes no more: the pieces being deflated are finished, the others given up.
    void finish();

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

struct ZipWriteRequest {
    std::filesystem::path archive;      // written or updated
    std::filesystem::path workDir;      // where the new archive grows (same file system)
    std::vector<ZipSource> sources;     // in the order they go in; stored names unique
    int level = 6;                      // 0 stored, 1 .. 9 deflated
    std::string password;               // encrypted when not empty: AES-256 (AE-2) ...
    bool zip20 = false;                 // ... or ZipCrypto, for old unzip programs
    bool onlyNewer = false;             // an existing member is replaced only by a newer file
    std::optional<std::string> comment; // the archive's comment (else the old one stays)
    std::optional<mode_t> keepMode;     // the mode the archive keeps (else 0666 less the umask)
    int threads = 0;                    // 0: every core
    EarlyDeflater* early = nullptr;     // pieces deflated while the sources were walked
    // Called by a compressing thread just before it reads a piece of a source (tests change
    // the file there, as a user might while the backup runs).
    std::function<void(std::size_t source, std::int64_t offset)> beforeRead;
};

enum class ZipWriteStatus {
    Done,          // the archive is complete and in place
    NothingToDo,   // every file is in the archive as it is; the archive was not touched
    BadArchive,    // the old archive cannot be read; it stays as it was
    DiskFull,      // nothing replaced
    WriteError,    // the new archive could not be written; nothing replaced
};

struct ZipWriteResult {
    ZipWriteStatus status = ZipWriteStatus::Done;
    std::string message;                 // what went wrong, for the DOS box
    std::vector<char> inArchive;         // per source: its content is in the archive now
    // Per source written by this run: the CRC-32 of the bytes that went in (an AES member's
    // directory entry holds none).
    std::vector<std::optional<std::uint32_t>> writtenCrc;
    struct LeftOut {
        std::string host;
        std::string why;   // "it cannot be read", "it changed while it was read"
    };
    std::vector<LeftOut> leftOut;        // sources not archived
};

// Writes the archive; `shown` gets a line for every member added ("  adding: name (deflated
// 62%)"), in the order they go in, several at a time (lines joined by "\n", at least every
// 50 ms and before the writer waits).
ZipWriteResult writeZip(const ZipWriteRequest& req,
                        const std::function<void(const std::string&)>& shown);

// The data descriptor behind a member's data (signed; 64-bit sizes with `zip64`).
std::string dataDescriptor(const CentralEntry& ce, bool zip64);

// The central directory of `entries` (their offsets positions in the file) as it starts at
// `cdStart`, and the end record behind it (Zip64 end records where a count, size or offset
// needs them): what every archive this writer makes ends with. PKZIPFIX ends the archives it
// rebuilds with it as well.
std::string centralDirectory(const std::vector<CentralEntry>& entries, std::uint64_t cdStart,
                             const std::string& archiveComment);

// The DOS date and time (local time, even seconds rounded up) of a Unix time, as ZIP keeps it:
// date in the upper 16 bits.
std::uint32_t dosDateTime(std::time_t t);

}  // namespace dosprogs
