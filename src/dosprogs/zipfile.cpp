/*
 * Finds and decodes the directory at the end of a ZIP file and can rewrite its archive comment in
 * place. The end record is sought backwards from the end of the file, then its Zip64 counterpart,
 * and the end of the central directory found this way gives its start. Headers are decoded in two
 * steps, the raw fields first and the Zip64 values second, since the second step looks for markers
 * the first one stores. readZipFacts opens and closes the file itself, while readZipEnd and the
 * read helpers use the caller's descriptor and leave its file position alone.
 */
#include "zipfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dosprogs {

std::optional<std::string_view> extraBlock(std::string_view extra, std::uint16_t id) {
    std::optional<std::string_view> found;
    forEachExtraBlock(extra, [&](std::uint16_t blockId, std::string_view data) {
        // The walk cannot be stopped early, so later blocks with the same id are passed over here.
        if (!found && blockId == id) found = data;
    });
    return found;
}

std::string zipfmt::restartsBlock(const std::vector<Restart>& restarts) {
    if (restarts.empty()) return {};
    // Rounded up, so the list stays within kMaxRestarts: 9000 restarts give (9000 + 3999) / 4000 =
    // 3, and entries 2, 5, 8, ... are written, 3000 in all. At the limit the body is 1 + 4000 * 16
    // = 64001 bytes, which still fits the block's 16-bit size.
    const std::size_t every = (restarts.size() + kMaxRestarts - 1) / kMaxRestarts;
    std::string body(1, char(1));
    for (std::size_t i = every - 1; i < restarts.size(); i += every) {
        put64(body, restarts[i].data);
        put64(body, restarts[i].file);
    }
    std::string block;
    put16(block, kRestartsId);
    put16(block, std::uint32_t(body.size()));
    return block + body;
}

std::vector<zipfmt::Restart> readRestarts(std::string_view extra, std::uint64_t csize, std::uint64_t usize) {
    std::vector<zipfmt::Restart> out;
    const std::optional<std::string_view> b = extraBlock(extra, zipfmt::kRestartsId);
    if (!b || b->size() < 1 || (*b)[0] != 1 || (b->size() - 1) % 16 != 0) return out;
    const auto* q = reinterpret_cast<const unsigned char*>(b->data()) + 1;
    // Starts at zero for both offsets, so a restart at the very beginning of the data or of the
    // file is refused too.
    zipfmt::Restart last;
    for (std::size_t n = (b->size() - 1) / 16; n > 0; --n, q += 16) {
        const zipfmt::Restart r{le64(q), le64(q + 8)};
        // One bad pair discards the whole list, not just the rest of it.
        if (r.data <= last.data || r.file <= last.file || r.data >= csize || r.file >= usize) return {};
        out.push_back(r);
        last = r;
    }
    return out;
}

void readZip64Values(CentralEntry* e) {
    forEachExtraBlock(e->extra, [&](std::uint16_t id, std::string_view data) {
        if (id != 0x0001) return;
        const auto* q = reinterpret_cast<const unsigned char*>(data.data());
        std::size_t left = data.size();
        // The block holds values only for the marked fields, so an unmarked one must not use up 8
        // bytes. With usize and offset marked but csize not, the first value goes to usize and the
        // second to offset. A marked field whose value is cut off keeps its marker.
        for (std::uint64_t* v : {&e->usize, &e->csize, &e->offset}) {
            if (*v != zipfmt::k32 || left < 8) continue;
            *v = le64(q);
            q += 8;
            left -= 8;
        }
    });
}

std::optional<std::size_t> readCentralHeader(std::string_view cd, std::size_t at, CentralEntry* out) {
    if (at + 46 > cd.size()) return std::nullopt;
    const auto* h = reinterpret_cast<const unsigned char*>(cd.data() + at);
    if (le32(h) != zipfmt::kCentralSig) return std::nullopt;
    const std::size_t nameLen = le16(h + 28), extraLen = le16(h + 30), commentLen = le16(h + 32);
    // The comment is left out of this check. It does ensure that the substr calls below start
    // within cd, where substr shortens a length that is too great instead of throwing.
    if (at + 46 + nameLen + extraLen > cd.size()) return std::nullopt;
    CentralEntry& ce = *out;
    ce.madeBy = le16(h + 4);
    ce.needed = le16(h + 6);
    ce.flags = le16(h + 8);
    ce.method = le16(h + 10);
    ce.dosTime = le32(h + 12);
    ce.crc = le32(h + 16);
    ce.csize = le32(h + 20);
    ce.usize = le32(h + 24);
    ce.internalAttr = le16(h + 36);
    ce.externalAttr = le32(h + 38);
    ce.offset = le32(h + 42);
    ce.name.assign(cd.substr(at + 46, nameLen));
    ce.extra.assign(cd.substr(at + 46 + nameLen, extraLen));
    ce.comment.assign(cd.substr(at + 46 + nameLen + extraLen, commentLen));
    return at + 46 + nameLen + extraLen + commentLen;
}

bool ZipFacts::anyEncrypted() const {
    for (const auto& e : entries)
        if (e.encrypted()) return true;
    return false;
}

bool preadAll(int fd, void* buf, std::size_t n, std::uint64_t at) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        ssize_t r = ::pread(fd, p, n, off_t(at));
        // A signal may interrupt the read before any byte arrives; the same range is then asked
        // for again. A result of 0 is the end of the file and counts as failure.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= std::size_t(r);
        at += std::uint64_t(r);
    }
    return true;
}

bool readExactlyAt(int fd, std::uint64_t at, std::size_t n, std::string* out) {
    out->resize(n);
    return preadAll(fd, out->data(), n, at);
}

ZipEnd readZipEnd(int fd) {
    ZipEnd z;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 22) return z;
    const std::uint64_t size = std::uint64_t(st.st_size);
    // An end record with the longest comment, and the Zip64 locator just before it.
    const std::uint64_t window = 22 + 65535;
    const std::uint64_t tail = std::min<std::uint64_t>(size, window + 20);
    std::string text;
    if (!readExactlyAt(fd, size - tail, std::size_t(tail), &text)) {
        z.unreadable = true;
        return z;
    }
    const auto* buf = reinterpret_cast<const unsigned char*>(text.data());
    // The end record whose comment reaches exactly to the end of the file wins; else the last.
    const std::int64_t lowest = tail > window ? std::int64_t(tail - window) : 0;
    std::int64_t found = -1, exact = -1;
    // With a full tail the search stops at offset 20: a record further forward could not reach the
    // end of the file even with the longest comment.
    for (std::int64_t i = std::int64_t(tail) - 22; i >= lowest; --i) {
        if (le32(buf + i) == zipfmt::kEndSig) {
            if (found < 0) found = i;
            // In a file of 1000 bytes, a signature at 968 with a comment length of 10 fits: 968 +
            // 22 + 10 = 1000. A signature that merely occurs inside a comment normally fails this
            // test, and the search goes on past it.
            if (std::uint64_t(i) + 22 + le16(buf + i + 20) == tail) {
                exact = i;
                break;
            }
        }
    }
    const std::int64_t at = exact >= 0 ? exact : found;
    if (at < 0) return z;
    const unsigned char* e = buf + at;
    z.found = true;
    z.exact = exact >= 0;
    z.endOffset = size - tail + std::uint64_t(at);
    z.commentLength = le16(e + 20);
    z.comment = text.substr(std::size_t(at) + 22, z.commentLength);
    z.endDisk = z.disk = le16(e + 4);
    z.endCentralDisk = z.centralDisk = le16(e + 6);
    z.entryCount = le16(e + 10);
    z.centralSize = le32(e + 12);
    z.centralOffset = le32(e + 16);
    z.centralEnd = z.endOffset;
    // A Zip64 archive says 0xFFFF (or 0xFFFFFFFF) in the fields too small for it; the Zip64
    // end record, found through the locator just before, holds the real values.
    if (at < 20 || le32(e - 20) != zipfmt::kLocator64Sig) return z;
    std::uint64_t z64At = le64(e - 20 + 8);
    unsigned char r[56];
    if (!preadAll(fd, r, sizeof r, z64At) || le32(r) != zipfmt::kEnd64Sig) {
        // The locator counts from the start of the archive: a program in front of it (a
        // self-extractor) moves the Zip64 end record, which then stands just before the locator,
        // behind where the locator says, and begins where its central directory ends by the
        // archive's own count.
        const std::uint64_t locatorAt = z.endOffset - 20;
        // Example with 1000 bytes in front: the directory is 300 bytes at 5000 by the archive's
        // count, so the locator says 5300 while the record stands at 6300. It is accepted because
        // 5300 - 5000 equals the directory size it states. Only a record of the minimal 56 bytes
        // is found this way, as its start is reckoned back from the locator.
        if (locatorAt < sizeof r || locatorAt - sizeof r <= z64At ||
            !preadAll(fd, r, sizeof r, locatorAt - sizeof r) || le32(r) != zipfmt::kEnd64Sig ||
            le64(r + 4) != sizeof r - 12 || le64(r + 48) > z64At || z64At - le64(r + 48) != le64(r + 40)) {
            z.zip64Lost = true;
            return z;
        }
        z64At = locatorAt - sizeof r;
    }
    z.zip64 = true;
    z.disk = le32(r + 16);
    z.centralDisk = le32(r + 20);
    z.entryCount = le64(r + 32);
    z.centralSize = le64(r + 40);
    z.centralOffset = le64(r + 48);
    // The central directory ends where the Zip64 end record starts.
    z.centralEnd = z64At;
    return z;
}

ZipFacts readZipFacts(const std::filesystem::path& file) {
    ZipFacts f;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return f;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const ZipEnd end = readZipEnd(fd);
    if (!end.found) return f;
    f.hasEndRecord = true;
    f.endOffset = end.endOffset;
    f.commentLength = end.commentLength;
    f.zip64 = end.zip64;
    // Clamped before narrowing: disk 65536 would otherwise become 0 and pass for an archive in a
    // single file.
    f.diskNumber = std::uint16_t(end.zip64 && end.disk > 0xFFFE ? 0xFFFE : end.disk);
    if ((!f.zip64 && (end.centralOffset == 0xFFFFFFFFu || end.entryCount == 0xFFFF)) || f.diskNumber != 0)
        return f;
    // The central directory normally ends where the end record starts; a prefix (a
    // self-extractor's stub) shifts it.
    const std::uint64_t cdSize = end.centralSize, count = end.entryCount;
    // The first test keeps the subtraction below from wrapping around; the second bounds the
    // memory taken to 4 GiB.
    if (cdSize > end.centralEnd || cdSize > (std::uint64_t(1) << 32)) return f;
    const std::uint64_t cdStart = end.centralEnd - cdSize;
    std::string cdText;
    if (!readExactlyAt(fd, cdStart, std::size_t(cdSize), &cdText)) return f;
    std::size_t p = 0;
    // Some tools write the number of entries modulo 65536 without a Zip64 record: the
    // headers that follow in the central directory count as well.
    auto moreHeaders = [&] { return p + 46 <= cdText.size() && le32(reinterpret_cast<const unsigned char*>(cdText.data() + p)) == zipfmt::kCentralSig; };
    // For example, 70000 entries may be recorded as 4464; after those, the loop goes on as long as
    // another header signature follows.
    for (std::uint64_t k = 0; k < count || moreHeaders(); ++k) {
        CentralEntry ce;
        const auto next = readCentralHeader(cdText, p, &ce);
        // Entries read so far stay in the result, but centralRead remains false, which is how
        // callers can tell a partial list.
        if (!next) return f;
        readZip64Values(&ce);
        ZipEntry z;
        z.name = std::move(ce.name);
        z.flags = ce.flags;
        z.method = ce.method;
        z.versionMadeBy = ce.madeBy;
        z.crc = ce.crc;
        z.size = ce.usize;
        z.externalAttributes = ce.externalAttr;
        z.extra = std::move(ce.extra);
        f.entries.push_back(std::move(z));
        p = *next;
    }
    f.centralRead = true;
    return f;
}

bool setZipComment(const std::filesystem::path& file, const std::string& comment) {
    ZipFacts f = readZipFacts(file);
    if (!f.hasEndRecord) {
        errno = EINVAL;
        return false;
    }
    std::string text = comment.substr(0, 65535);
    int fd = ::open(file.c_str(), O_WRONLY);
    if (fd < 0) return false;
    auto fail = [&] {
        // close may change errno, so the cause of the failure is kept across it.
        int e = errno;
        ::close(fd);
        errno = e;
        return false;
    };
    // The new text first, then the length: a break in between leaves a readable archive.
    off_t textAt = off_t(f.endOffset + 22);
    // A short write sets no errno: it counts as a full disk, not as whatever failed before.
    auto writeAt = [&](const void* p, std::size_t n, off_t at) {
        errno = 0;
        ssize_t w = ::pwrite(fd, p, n, at);
        if (w == ssize_t(n)) return true;
        if (w >= 0 || errno == 0) errno = ENOSPC;
        return false;
    };
    if (!text.empty() && !writeAt(text.data(), text.size(), textAt)) return fail();
    // Cuts off what remains of a longer old comment, or all of it when the new text is empty.
    if (::ftruncate(fd, textAt + off_t(text.size())) != 0) return fail();
    unsigned char len[2] = {static_cast<unsigned char>(text.size() & 0xFF),
                            static_cast<unsigned char>(text.size() >> 8)};
    if (!writeAt(len, 2, off_t(f.endOffset + 20))) return fail();
    // EINVAL means that the file does not support fsync, which is no write error.
    if (::fsync(fd) != 0 && errno != EINVAL) return fail();
    return ::close(fd) == 0;
}

std::string commentFromText(const std::string& text) {
    std::string t = text;
    if (!t.empty() && t.back() == '\x1a') t.pop_back();
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\r') {
            out += "\r\n";
            // CR LF counts as one line end, while LF CR gives two.
            if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    // Cut only after the line ends have grown: 40000 bare LFs become 80000 bytes, more than the
    // 16-bit length field can state.
    if (out.size() > 65535) out.resize(65535);
    return out;
}

}  // namespace dosprogs
