#include "zipfix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <unordered_map>

#include "aesmembers.h"
#include "dosargs.h"
#include "dospaths.h"
#include "infozip.h"
#include "platform/dospath.h"
#include "platform/writeall.h"
#include "spawn.h"
#include "standin.h"
#include "zipdirectory.h"
#include "zipfile.h"
#include "zipwriter.h"

namespace dosprogs {

// In the ZIP format 0 is stored and 8 is deflated; a bzip2 member (12) makes runZip2exe refuse the
// archive.
bool sfxSupportsMethod(int method) { return method == 0 || method == 8; }

std::optional<std::uint64_t> archiveStart(const fs::path& file) {
    OldArchive old;
    std::string why;
    if (!readOldArchive(file, &old, &why)) return std::nullopt;
    std::uint64_t first = old.cdStart;   // the lowest local header the directory names
    for (const CentralEntry& e : old.entries) first = std::min(first, e.offset);
    return first;
}

namespace {

using namespace zipfmt;

constexpr std::size_t kBlock = std::size_t(1) << 20;

// The file being repaired, read through one window of at most a block (more only for a header
// larger than that): never the whole file at once.
class Source {
public:
    Source(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t size() const { return size_; }

    // The bytes [at, at + n); nullptr when the file ends before or cannot be read there.
    const unsigned char* bytes(std::uint64_t at, std::size_t n) {
        if (at > size_ || n > size_ - at) return nullptr;
        if (at < at_ || at + n > at_ + buf_.size()) {
            const std::size_t want = std::size_t(std::max<std::uint64_t>(n, std::min<std::uint64_t>(kBlock, size_ - at)));
            if (!readExactlyAt(fd_, at, want, &buf_)) {
                buf_.clear();
                return nullptr;
            }
            at_ = at;
        }
        return reinterpret_cast<const unsigned char*>(buf_.data()) + (at - at_);
    }

    // The first position at or after `from` where a local or a central header's signature
    // starts; nothing when there is none before the end.
    std::optional<std::uint64_t> nextHeader(std::uint64_t from) {
        while (from + 4 <= size_) {
            if (interrupted()) dieOfInterrupt();
            const std::size_t n = std::size_t(std::min<std::uint64_t>(kBlock, size_ - from));
            const unsigned char* p = bytes(from, n);
            if (!p) return std::nullopt;
            for (std::size_t i = 0; i + 4 <= n; ++i) {
                if (p[i] != 'P' || p[i + 1] != 'K') continue;
                const std::uint32_t sig = le32(p + i);
                if (sig == kLocalSig || sig == kCentralSig) return from + i;
            }
            from += n - 3;
        }
        return std::nullopt;
    }

private:
    int fd_;
    std::uint64_t size_;
    std::uint64_t at_ = 0;
    std::string buf_;
};

// The methods a member can be stored with (anything else is no local header).
bool knownMethod(unsigned m) {
    static constexpr unsigned kMethods[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 12, 14, 19, 93, 95, 96, 97, 98, 99};
    return std::find(std::begin(kMethods), std::end(kMethods), m) != std::end(kMethods);
}

// A member found by its local header, as it goes into the repaired archive.
struct Member {
    CentralEntry ce;              // the local header's fields; offset: its header in the source
    std::string localExtra;       // the local extra field's whole blocks, without Zip64
    std::uint64_t dataAt = 0;     // where its data starts in the source
    std::uint64_t end = 0;        // just after its data and data descriptor in the source
    bool zip64 = false;           // its header has a Zip64 block
};

// The whole blocks of an extra field, without the ones `drop` says.
template <class Drop>
std::string wholeBlocks(std::string_view extra, Drop drop) {
    std::string out;
    forEachExtraBlock(extra, [&](std::uint16_t id, std::string_view data) {
        if (drop(id)) return;
        put16(out, id);
        put16(out, std::uint32_t(data.size()));
        out += data;
    });
    return out;
}

// The central extra field made from the local one: the extended timestamp keeps only the
// time of the last change, as in every central directory; Zip64 is the writer's.
std::string centralExtraFrom(std::string_view localExtra) {
    std::string out;
    forEachExtraBlock(localExtra, [&](std::uint16_t id, std::string_view data) {
        if (id == 0x0001) return;
        std::string_view d = data;
        if (id == 0x5455 && !d.empty()) d = d.substr(0, (d[0] & 1) && d.size() >= 5 ? 5 : 1);
        put16(out, id);
        put16(out, std::uint32_t(d.size()));
        out += d;
    });
    return out;
}

// Reads the data of a deflated member from `at` to its end: false when it does not inflate.
// Gives its compressed length (up to `limit` bytes read), and the CRC and length inflated.
bool inflateMember(Source& src, std::uint64_t at, std::uint64_t limit, std::uint64_t* csize,
                   std::uint32_t* crc, std::uint64_t* usize) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    std::string out(256 * 1024, '\0');
    std::uint64_t read = 0;
    std::uint32_t c = crc32(0, nullptr, 0);
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (interrupted()) {
            inflateEnd(&z);
            dieOfInterrupt();
        }
        if (z.avail_in == 0) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(kBlock, limit - read));
            const unsigned char* p = n ? src.bytes(at + read, n) : nullptr;
            if (!p) break;   // cut short
            z.next_in = const_cast<Bytef*>(p);
            z.avail_in = uInt(n);
            read += n;
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        c = std::uint32_t(crc32(c, reinterpret_cast<const Bytef*>(out.data()), uInt(out.size() - z.avail_out)));
    }
    const bool ended = rc == Z_STREAM_END;
    *csize = read - z.avail_in;
    *usize = z.total_out;
    *crc = c;
    inflateEnd(&z);
    return ended;
}

std::uint32_t crcOf(Source& src, std::uint64_t at, std::uint64_t n) {
    std::uint32_t c = std::uint32_t(crc32(0, nullptr, 0));
    for (std::uint64_t done = 0; done < n;) {
        if (interrupted()) dieOfInterrupt();
        const std::size_t k = std::size_t(std::min<std::uint64_t>(kBlock, n - done));
        const unsigned char* p = src.bytes(at + done, k);
        if (!p) return ~c;   // cannot be read: no match
        c = std::uint32_t(crc32(c, p, uInt(k)));
        done += k;
    }
    return c;
}

// The data descriptor at `at` for data of `csize` bytes: its length (with or without its
// signature, 32- or 64-bit sizes), 0 when there is none that fits. Gives the CRC and the
// length inflated it names. A member with Zip64 sizes in its header has 64-bit ones there.
std::size_t descriptorAt(Source& src, std::uint64_t at, std::uint64_t csize, bool zip64First,
                         std::uint32_t* crc, std::uint64_t* usize) {
    for (bool zip64 : {zip64First, !zip64First}) {
        const std::size_t sizes = zip64 ? 16 : 8;
        for (std::size_t sig : {4, 0}) {
            const unsigned char* d = src.bytes(at, sig + 4 + sizes);
            if (!d || (sig && le32(d) != kDescriptorSig)) continue;
            if ((zip64 ? le64(d + sig + 4) : le32(d + sig + 4)) != csize) continue;
            *crc = le32(d + sig);
            *usize = zip64 ? le64(d + sig + 12) : le32(d + sig + 8);
            return sig + 4 + sizes;
        }
    }
    return 0;
}

// A member whose sizes only its data descriptor holds and whose data cannot be inflated to
// find its end (encrypted or stored): the first signed descriptor that says how far it is
// from the data's start.
bool findDescriptor(Source& src, Member* m) {
    for (std::uint64_t at = m->dataAt; at + 16 <= src.size();) {
        if (interrupted()) dieOfInterrupt();
        const std::size_t n = std::size_t(std::min<std::uint64_t>(kBlock, src.size() - at));
        for (std::size_t i = 0; i + 16 <= n; ++i) {
            const unsigned char* p = src.bytes(at + i, 4);   // the window may move below
            if (!p) return false;
            if (le32(p) != kDescriptorSig) continue;
            std::uint32_t crc = 0;
            std::uint64_t usize = 0;
            const std::uint64_t csize = at + i - m->dataAt;
            if (std::size_t len = descriptorAt(src, at + i, csize, m->zip64, &crc, &usize)) {
                m->ce.crc = crc;
                m->ce.csize = csize;
                m->ce.usize = usize;
                m->end = at + i + len;
                return true;
            }
        }
        if (n < 16) break;
        at += n - 15;
    }
    return false;
}

// The local header at `at` as a member: nothing when none is there. *intact: its data is all
// there, and (where it can be checked without the password) inflates to the CRC it names.
std::optional<Member> readMember(Source& src, std::uint64_t at, bool* intact) {
    *intact = false;
    const unsigned char* h = src.bytes(at, 30);
    if (!h || le32(h) != kLocalSig) return std::nullopt;
    Member m;
    CentralEntry& ce = m.ce;
    ce.needed = le16(h + 4);
    ce.flags = le16(h + 6);
    ce.method = le16(h + 8);
    ce.dosTime = le32(h + 10);
    ce.crc = le32(h + 14);
    ce.csize = le32(h + 18);
    ce.usize = le32(h + 22);
    const std::size_t nameLen = le16(h + 26), extraLen = le16(h + 28);
    if (nameLen == 0 || !knownMethod(ce.method)) return std::nullopt;
    const unsigned char* ne = src.bytes(at + 30, nameLen + extraLen);
    if (!ne) return std::nullopt;
    ce.name.assign(reinterpret_cast<const char*>(ne), nameLen);
    ce.extra.assign(reinterpret_cast<const char*>(ne) + nameLen, extraLen);
    readZip64Values(&ce);   // a local Zip64 block: the sizes (there is no offset to fill)
    m.zip64 = extraBlock(ce.extra, 0x0001).has_value();
    m.localExtra = wholeBlocks(ce.extra, [](std::uint16_t id) { return id == 0x0001; });
    ce.offset = at;
    m.dataAt = at + 30 + nameLen + extraLen;
    const std::uint64_t room = src.size() - m.dataAt;
    const bool encrypted = ce.flags & kFlagEncrypted;

    if (!(ce.flags & kFlagDescriptor)) {
        if (ce.csize > room) return m;   // cut short
        m.end = m.dataAt + ce.csize;
    } else {
        // The header's CRC and sizes may be zero or stand-ins: the descriptor behind the data
        // holds them. Where the header's size leads to one, that is the member's end.
        std::uint32_t crc = 0;
        std::uint64_t usize = 0;
        std::size_t len = 0;
        if (ce.csize > 0 && ce.csize <= room) len = descriptorAt(src, m.dataAt + ce.csize, ce.csize, m.zip64, &crc, &usize);
        if (!len && ce.method == 8 && !encrypted) {
            std::uint64_t csize = 0, inflated = 0;
            std::uint32_t c = 0;
            if (!inflateMember(src, m.dataAt, room, &csize, &c, &inflated)) return m;
            ce.csize = csize;
            len = descriptorAt(src, m.dataAt + csize, csize, m.zip64, &crc, &usize);
        } else if (!len) {
            if (!findDescriptor(src, &m)) return m;
            len = m.end - m.dataAt - m.ce.csize;
            crc = ce.crc;
            usize = ce.usize;
        }
        if (!len) return m;   // no descriptor confirms where the data ends
        ce.crc = crc;
        ce.usize = usize;
        m.end = m.dataAt + ce.csize + len;
    }
    if (encrypted || (ce.method != 0 && ce.method != 8)) {
        // Without the password (or a decompressor for the method) the data cannot be checked:
        // it goes over as it is.
        *intact = !encrypted || ce.method == 99 || ce.csize >= 12;
        return m;
    }
    if (ce.method == 0) {
        *intact = ce.csize == ce.usize && crcOf(src, m.dataAt, ce.csize) == ce.crc;
        return m;
    }
    std::uint64_t csize = 0, usize = 0;
    std::uint32_t crc = 0;
    *intact = inflateMember(src, m.dataAt, ce.csize, &csize, &crc, &usize) && csize == ce.csize &&
              usize == ce.usize && crc == ce.crc;
    return m;
}

// What the central directories found in the file still say about their members: the
// system that made each, its attributes and comment, its central extra field; by name.
struct CentralFacts {
    std::unordered_multimap<std::string, CentralEntry> byName;
    // The entry for the member, when one of the same name, CRC, method and size is there.
    const CentralEntry* find(const CentralEntry& local) const {
        auto [a, b] = byName.equal_range(local.name);
        for (auto it = a; it != b; ++it)
            if (it->second.crc == local.crc && it->second.csize == local.csize && it->second.method == local.method)
                return &it->second;
        return nullptr;
    }
};

// The central header at `at`, when it is whole; gives the position after it.
std::optional<std::uint64_t> readCentral(Source& src, std::uint64_t at, CentralFacts* facts) {
    const unsigned char* h = src.bytes(at, 46);
    if (!h) return std::nullopt;
    const std::size_t len = 46 + std::size_t(le16(h + 28)) + le16(h + 30) + le16(h + 32);
    const unsigned char* whole = src.bytes(at, len);
    if (!whole) return std::nullopt;
    CentralEntry ce;
    if (!readCentralHeader(std::string_view(reinterpret_cast<const char*>(whole), len), 0, &ce)) return std::nullopt;
    readZip64Values(&ce);
    ce.extra = wholeBlocks(ce.extra, [](std::uint16_t id) { return id == 0x0001; });
    facts->byName.emplace(ce.name, std::move(ce));
    return at + len;
}

// The repaired archive as it is written, straight through, its position counted; the first
// error stays.
class Output {
public:
    explicit Output(int fd) : fd_(fd) {}
    std::uint64_t pos() const { return pos_; }
    int error() const { return err_; }
    void put(const std::string& s) {
        if (!err_ && !plat::writeAll(fd_, s.data(), s.size())) err_ = errno ? errno : EIO;
        pos_ += s.size();
    }
    void copy(Source& src, std::uint64_t at, std::uint64_t n) {
        for (std::uint64_t done = 0; done < n && !err_;) {
            if (interrupted()) dieOfInterrupt();
            const std::size_t k = std::size_t(std::min<std::uint64_t>(kBlock, n - done));
            const unsigned char* p = src.bytes(at + done, k);
            if (!p) {
                err_ = EIO;
                break;
            }
            if (!plat::writeAll(fd_, reinterpret_cast<const char*>(p), k)) err_ = errno ? errno : EIO;
            done += k;
        }
        pos_ += n;
    }

private:
    int fd_;
    std::uint64_t pos_ = 0;
    int err_ = 0;
};

// The member's local header as the repaired archive holds it: its fields, the CRC and the
// sizes it has, the extra field's whole blocks (and Zip64 sizes where they need it).
// Every intact member of the file, found by its local header (a damaged one named when
// `report`), the central headers met on the way read into `central`, and where the first
// local header is.
std::vector<Member> scanMembers(Source& in, CentralFacts* central, std::optional<std::uint64_t>* firstHeader,
                                bool report) {
    std::vector<Member> members;
    for (std::uint64_t at = 0; const auto found = in.nextHeader(at);) {
        const unsigned char* sig = in.bytes(*found, 4);
        if (sig && le32(sig) == kCentralSig) {
            const auto next = readCentral(in, *found, central);
            at = next ? *next : *found + 4;
            continue;
        }
        bool intact = false;
        std::optional<Member> m = readMember(in, *found, &intact);
        if (!m) {
            at = *found + 4;
            continue;
        }
        if (!*firstHeader) *firstHeader = *found;
        if (!intact) {
            if (report) std::cout << "Damaged, left out: " << m->ce.name << "\n";
            at = *found + 4;
            continue;
        }
        at = m->end;
        members.push_back(std::move(*m));
    }
    return members;
}

std::string localHeader(const CentralEntry& ce, const std::string& localExtra, bool zip64) {
    std::string extra;
    if (zip64) {
        put16(extra, 0x0001);
        put16(extra, 16);
        put64(extra, ce.usize);
        put64(extra, ce.csize);
    }
    extra += localExtra;
    std::string h;
    put32(h, kLocalSig);
    put16(h, zip64 ? std::max<std::uint16_t>(ce.needed, 45) : ce.needed);
    put16(h, ce.flags);
    put16(h, ce.method);
    put32(h, ce.dosTime);
    put32(h, ce.crc);
    put32(h, zip64 ? std::uint32_t(k32) : std::uint32_t(ce.csize));
    put32(h, zip64 ? std::uint32_t(k32) : std::uint32_t(ce.usize));
    put16(h, std::uint32_t(ce.name.size()));
    put16(h, std::uint32_t(extra.size()));
    return h + ce.name + extra;
}

// What a member found only by its local header gets in the directory: made on Unix (so
// that readers take its name as it is), a plain file or directory.
void defaultCentralFacts(CentralEntry* ce, const std::string& localExtra) {
    const bool dir = !ce->name.empty() && ce->name.back() == '/';
    ce->madeBy = kMadeByUnix;
    ce->externalAttr = dir ? (std::uint32_t(040755) << 16) | 0x10 : std::uint32_t(0100644) << 16;
    ce->extra = centralExtraFrom(localExtra);
}

// Where the program in front of the archive ends: at the archive's start as its directory says,
// else at the first local header. 0 when no program stands in front (other bytes there are damage).
std::uint64_t programLength(const fs::path& file, Source& src, std::uint64_t firstHeader) {
    const unsigned char* magic = src.bytes(0, 4);
    if (!magic || (std::memcmp(magic, "\x7f" "ELF", 4) != 0 && std::memcmp(magic, "MZ", 2) != 0)) return 0;
    const std::optional<std::uint64_t> start = archiveStart(file);
    return start ? std::min(*start, firstHeader) : firstHeader;
}

constexpr const char* kSfxStub = "/usr/bin/unzipsfx";

// Stricter than the test loop in runPkzipfix: exit code 0 alone counts as a pass, since the result
// decides whether a cut made by hand is accepted.
bool testsOk(const fs::path& file) {
    ToolCall t = unzipCall({"-t", "-qq", file.string()});
    t.output = ToolCall::Output::Capture;
    t.stderrToOutput = true;
    ToolResult r = runTool(t);
    return r.exited && r.code == 0;
}

// Copies `from` (from `at` to its end) into `to`, made anew or (with `append`) added at its
// end, a block at a time. 0, else the errno of what failed.
int copyRange(const fs::path& from, std::uint64_t at, const fs::path& to, bool append) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0600);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    std::string buf(kBlock, '\0');
    int err = 0;
    for (;;) {
        if (interrupted()) dieOfInterrupt();
        const ssize_t n = ::pread(in, buf.data(), buf.size(), off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        if (!plat::writeAll(out, buf.data(), std::size_t(n))) {
            err = errno ? errno : EIO;
            break;
        }
        at += std::uint64_t(n);
    }
    ::close(in);
    if (::close(out) != 0 && !err) err = errno;
    return err;
}

// Returns the archive's path and puts what follows it into "rest". Both outputs may be null, and
// "rest" is left untouched when no path is given. PKZIPFIX passes no "reverse", so a leading -e is
// skipped there without effect.
std::string firstSource(std::string_view tail, std::string* rest, bool* reverse) {
    std::vector<Token> tok = tokenize(tail);
    std::vector<std::size_t> pos;
    for (std::size_t i = 0; i < tok.size(); ++i) {
        // The switch counts only in front of the first path; a later "-e" is kept as an ordinary
        // argument.
        if (pos.empty() && (tok[i].text == "-e" || tok[i].text == "-E")) {
            if (reverse) *reverse = true;
            continue;
        }
        pos.push_back(i);
    }
    if (pos.empty()) return {};
    const std::vector<Token> args = pickTokens(tok, pos);
    // The second path (the destination) is the one that starts with a drive letter.
    const std::size_t n = archiveArgumentCount(tail, args, namesFile, {".zip", ".exe"}, hasDrivePrefix);
    // The first n tokens form the source and the others the destination. With n = 1, "-e C:\A.EXE
    // D:\OUT" gives "C:\A.EXE" and "D:\OUT", with "reverse" set.
    if (rest) *rest = joinTokens(tail, args, n, args.size());
    return joinTokens(tail, args, 0, n);
}

}  // namespace

Zip2exeRequest parseZip2exe(std::string_view tail) {
    Zip2exeRequest req;
    req.source = firstSource(tail, &req.destination, &req.reverse);
    while (!req.destination.empty() && req.destination.back() == ' ') req.destination.pop_back();
    // The error is only recorded here; runZip2exe hands it to refuseRequest before it touches a
    // file.
    if (req.source.empty()) req.error = "No file named.";
    return req;
}

std::size_t salvageableMembers(int fd, std::uint64_t size) {
    Source in(fd, size);
    CentralFacts central;
    std::optional<std::uint64_t> first;
    return scanMembers(in, &central, &first, false).size();
}

int runPkzipfix(std::string_view tail) {
    announce({.banner = "PKZIPFIX", .interruptCode = zipfixcode::Interrupted});
    std::string rest;
    std::string source = firstSource(tail, &rest, nullptr);
    HostPath src = toHost(source);
    std::error_code ec;
    const int fd = source.empty() || !src.exists() || !fs::is_regular_file(src.path, ec)
                       ? -1 : ::open(src.path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        std::cout << "Can't open " << source << "\n";
        return zipfixcode::CannotOpen;
    }
    struct Closer { int fd; ~Closer() { ::close(fd); } } closer{fd};
    Source in(fd, std::uint64_t(st.st_size));

    // Every intact member, found by its local header; the central headers still there tell
    // what only they hold.
    CentralFacts central;
    std::optional<std::uint64_t> firstHeader;
    std::vector<Member> members = scanMembers(in, &central, &firstHeader, true);
    if (members.empty()) {
        std::cout << "No files found to fix in " << source << "\n";
        return zipfixcode::Ok;
    }

    fs::path here = plat::DosWorld::instance().currentHostDirectory();
    PrivateDir work(here, "zipfix");
    const fs::path fixed = work.path() / "pkfixed.zip";
    const int outFd = work.ok() ? ::open(fixed.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    auto cannotCreate = [&](int e) {
        std::cout << "Can't create pkfixed.zip: " << std::strerror(e) << "\n";
        return e == ENOSPC || e == EDQUOT ? zipfixcode::DiskFull : zipfixcode::CannotCreate;
    };
    if (outFd < 0) return cannotCreate(work.ok() ? errno : work.error());
    struct OutCloser { int fd; ~OutCloser() { if (fd >= 0) ::close(fd); } } outCloser{outFd};
    Output out(outFd);

    // A self-extractor's program goes in front again; the offsets count from the file's start,
    // so the repaired program still runs.
    const std::uint64_t program = programLength(src.path, in, *firstHeader);
    out.copy(in, 0, program);
    std::vector<CentralEntry> entries;
    entries.reserve(members.size());
    for (Member& m : members) {
        CentralEntry ce = m.ce;
        if (const CentralEntry* c = central.find(ce)) {
            ce.madeBy = c->madeBy;
            ce.internalAttr = c->internalAttr;
            ce.externalAttr = c->externalAttr;
            ce.comment = c->comment;
            ce.extra = c->extra;
            ce.flags |= c->flags & kFlagUtf8;
        } else {
            defaultCentralFacts(&ce, m.localExtra);
        }
        const bool zip64 = ce.csize >= k32 || ce.usize >= k32;
        ce.offset = out.pos();
        out.put(localHeader(ce, m.localExtra, zip64));
        out.copy(in, m.dataAt, ce.csize);
        if (ce.flags & kFlagDescriptor) out.put(dataDescriptor(ce, zip64));
        entries.push_back(std::move(ce));
        if (out.error()) break;
    }
    const ZipEnd oldEnd = readZipEnd(fd);
    if (!out.error()) out.put(centralDirectory(entries, out.pos(), oldEnd.found ? oldEnd.comment : std::string()));
    if (out.error()) return cannotCreate(out.error());
    if (::fchmod(outFd, st.st_mode & 0777) != 0 || ::fsync(outFd) != 0) return cannotCreate(errno);

    const fs::path target = here / "pkfixed.zip";
    if (::rename(fixed.c_str(), target.c_str()) != 0) return cannotCreate(errno);
    std::cout << "Recovered " << entries.size() << (entries.size() == 1 ? " member.\n" : " members.\n");
    std::cout << "Written: pkfixed.zip\n";
    return zipfixcode::Ok;
}

int runZip2exe(std::string_view tail) {
    const StandIn zip2exe = {.banner = "ZIP2EXE (Info-ZIP unzipsfx)",
                             .interruptCode = zip2execode::Interrupted,
                             .badCommand = zip2execode::CannotOpen};
    announce(zip2exe);
    Zip2exeRequest req = parseZip2exe(tail);
    if (auto refused = refuseRequest(zip2exe, req.error, std::nullopt)) return *refused;
    HostPath src = toHost(req.source);
    std::error_code ec;
    if (!src.exists() || !fs::is_regular_file(src.path, ec) || ::access(src.path.c_str(), R_OK) != 0) {
        std::cout << "Can't open " << req.source << "\n";
        return zip2execode::CannotOpen;
    }
    ZipFacts facts = readZipFacts(src.path);
    if (!facts.hasEndRecord || !facts.centralRead) {
        std::cout << req.source << " is not a ZIP file, or it is damaged.\n";
        return zip2execode::NotZip;
    }
    if (!req.reverse)
        for (const auto& e : facts.entries)
            if (!sfxSupportsMethod(e.method)) {
                std::cout << e.name << " is compressed with a method the self-extractor lacks.\n";
                return zip2execode::Unsupported;
            }
    fs::path destDir = req.destination.empty() ? plat::DosWorld::instance().currentHostDirectory()
                                               : toHost(req.destination).path;
    if (!fs::is_directory(destDir, ec)) {
        std::cout << "Can't find " << req.destination << "\n";
        return zip2execode::CannotWrite;
    }
    fs::path out = destDir / (src.path.stem().string() + (req.reverse ? ".zip" : ".exe"));
    PrivateDir work(destDir, "zip2exe");
    if (!work.ok()) {
        std::cout << "Can't write to " << destDir.string() << ": " << std::strerror(work.error()) << "\n";
        return work.error() == ENOSPC ? zip2execode::DiskFull : zip2execode::CannotWrite;
    }
    fs::path tmp = work.path() / (req.reverse ? "out.zip" : "out.exe");
    auto cannotWrite = [&](int e) {
        std::cout << "Can't write " << out.string() << ": " << std::strerror(e) << "\n";
        return e == ENOSPC || e == EDQUOT ? zip2execode::DiskFull : zip2execode::CannotWrite;
    };
    if (!req.reverse && ::access(kSfxStub, R_OK) != 0) {
        std::cout << "The self-extractor stub (unzipsfx) is missing.\n";
        return zip2execode::CannotOpen;
    }
    // The stub, then the archive, both copied in blocks.
    if (int e = req.reverse ? copyRange(src.path, 0, tmp, false)
                            : copyRange(kSfxStub, 0, tmp, false))
        return cannotWrite(e);
    if (!req.reverse)
        if (int e = copyRange(src.path, 0, tmp, true)) return cannotWrite(e);
    ToolCall c = zipCall({req.reverse ? "-J" : "-A", "-q", tmp.string()});
    c.tempDir = work.path().string();
    ToolResult r = runTool(c);
    if (r.exited && r.code == 14) return zip2execode::DiskFull;
    if ((!r.exited || r.code != 0) && req.reverse) {
        // A program simply put in front of the archive, its offsets left as they were: the
        // archive begins where the end record (or the Zip64 one) says it does.
        const std::optional<std::uint64_t> start = archiveStart(src.path);
        if (start) {
            if (int e = copyRange(src.path, *start, tmp, false)) return cannotWrite(e);
            if (testsOk(tmp)) r.code = 0;
        }
    }
    if (!r.exited || r.code != 0) {
        std::cout << "The offsets could not be adjusted.\n";
        return zip2execode::BadZip;
    }
    ::chmod(tmp.c_str(), req.reverse ? 0644 : 0755);
    if (::rename(tmp.c_str(), out.c_str()) != 0) {
        std::cout << "Can't write " << out.string() << ": " << std::strerror(errno) << "\n";
        return zip2execode::CannotWrite;
    }
    std::cout << "Written: " << out.filename().string() << "\n";
    return zip2execode::Ok;
}

}  // namespace dosprogs
