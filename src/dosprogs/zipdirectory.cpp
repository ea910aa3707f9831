#include "zipdirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dosprogs {

using namespace zipfmt;

bool preadAll(int fd, void* buf, std::size_t n, std::uint64_t at) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        ssize_t r = ::pread(fd, p, n, off_t(at));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= std::size_t(r);
        at += std::uint64_t(r);
    }
    return true;
}

namespace {

// The extra field without its Zip64 part; the Zip64 values fill the fields marked as too large.
std::string takeZip64(const std::string& extra, CentralEntry* e) {
    std::string rest;
    std::size_t i = 0;
    while (i + 4 <= extra.size()) {
        auto* p = reinterpret_cast<const unsigned char*>(extra.data() + i);
        std::uint16_t id = get16(p), len = get16(p + 2);
        if (i + 4 + len > extra.size()) break;
        if (id == 0x0001) {
            const unsigned char* q = p + 4;
            std::size_t left = len;
            auto take = [&](std::uint64_t* v) {
                if (*v != k32 || left < 8) return;
                *v = get64(q);
                q += 8;
                left -= 8;
            };
            take(&e->usize);
            take(&e->csize);
            take(&e->offset);
        } else {
            rest.append(extra, i, 4 + len);
        }
        i += 4 + len;
    }
    return rest;
}

// Where the central directory is: its size, its offset as written, where it ends in the file,
// the number of entries and the archive's comment. False (why set) for no archive or a volume.
struct DirectoryPlace {
    std::uint64_t entries = 0, size = 0, offset = 0, end = 0;
};

bool findDirectory(int fd, const std::string& name, DirectoryPlace* d, std::string* comment, std::string* why) {
    const std::string invalid = "zip file structure invalid (" + name + ")";
    const std::string volume = name + " is one disk of a volume set; a volume set cannot be updated.";
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 22) {
        *why = invalid;
        return false;
    }
    const std::uint64_t size = std::uint64_t(st.st_size);
    const std::uint64_t tailLen = std::min<std::uint64_t>(size, 65535 + 22 + 20);
    std::string tail(tailLen, '\0');
    if (!preadAll(fd, tail.data(), tailLen, size - tailLen)) {
        *why = "cannot read " + name;
        return false;
    }
    auto* t = reinterpret_cast<const unsigned char*>(tail.data());
    std::int64_t endAt = -1;
    for (std::int64_t i = std::int64_t(tailLen) - 22; i >= 0 && endAt < 0; --i)
        if (get32(t + i) == kEndSig && std::uint64_t(i) + 22 + get16(t + i + 20) == tailLen) endAt = i;
    if (endAt < 0) {
        *why = invalid;
        return false;
    }
    const unsigned char* e = t + endAt;
    if (get16(e + 4) != 0 || get16(e + 6) != 0) {
        *why = volume;
        return false;
    }
    *d = {get16(e + 10), get32(e + 12), get32(e + 16), size - tailLen + std::uint64_t(endAt)};
    comment->assign(tail, std::size_t(endAt) + 22, get16(e + 20));
    if (endAt >= 20 && get32(t + endAt - 20) == kLocator64Sig) {
        const std::uint64_t at = get64(t + endAt - 20 + 8);
        unsigned char r[56];
        if (!preadAll(fd, r, sizeof r, at) || get32(r) != kEnd64Sig) {
            *why = invalid;
            return false;
        }
        if (get32(r + 16) != 0 || get32(r + 20) != 0) {
            *why = volume;
            return false;
        }
        *d = {get64(r + 32), get64(r + 40), get64(r + 48), at};
    }
    if (d->offset + d->size > d->end) {
        *why = invalid;
        return false;
    }
    return true;
}

// The entries of a central directory; `shift` moves every offset (data in front of the archive,
// a self-extractor). False when an entry does not fit.
bool readCentralEntries(const std::string& cd, std::uint64_t entries, std::uint64_t shift,
                        std::uint64_t cdStart, std::vector<CentralEntry>* out) {
    auto* c = reinterpret_cast<const unsigned char*>(cd.data());
    std::size_t i = 0;
    for (std::uint64_t n = 0; n < entries; ++n) {
        if (i + 46 > cd.size() || get32(c + i) != kCentralSig) return false;
        const unsigned char* h = c + i;
        CentralEntry ce;
        ce.madeBy = get16(h + 4);
        ce.needed = get16(h + 6);
        ce.flags = get16(h + 8);
        ce.method = get16(h + 10);
        ce.dosTime = get32(h + 12);
        ce.crc = get32(h + 16);
        ce.csize = get32(h + 20);
        ce.usize = get32(h + 24);
        const std::size_t nameLen = get16(h + 28), extraLen = get16(h + 30), commentLen = get16(h + 32);
        ce.internalAttr = get16(h + 36);
        ce.externalAttr = get32(h + 38);
        ce.offset = get32(h + 42);
        if (i + 46 + nameLen + extraLen + commentLen > cd.size()) return false;
        ce.name.assign(cd, i + 46, nameLen);
        ce.extra = takeZip64(cd.substr(i + 46 + nameLen, extraLen), &ce);
        ce.comment.assign(cd, i + 46 + nameLen + extraLen, commentLen);
        ce.offset += shift;
        if (ce.offset >= cdStart) return false;
        out->push_back(std::move(ce));
        i += 46 + nameLen + extraLen + commentLen;
    }
    return true;
}

}  // namespace

bool readOldArchive(const std::filesystem::path& path, OldArchive* out, std::string* why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = "cannot open " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    struct Closer { int fd; ~Closer() { ::close(fd); } } closer{fd};
    const std::string name = path.filename().string();
    DirectoryPlace d;
    if (!findDirectory(fd, name, &d, &out->comment, why)) return false;
    const std::uint64_t shift = d.end - d.size - d.offset;
    out->cdStart = d.offset + shift;
    std::string cd(d.size, '\0');
    if (d.size > 0 && !preadAll(fd, cd.data(), d.size, out->cdStart)) {
        *why = "cannot read " + path.string();
        return false;
    }
    if (!readCentralEntries(cd, d.entries, shift, out->cdStart, &out->entries)) {
        *why = "zip file structure invalid (" + name + ")";
        return false;
    }
    return true;
}

}  // namespace dosprogs
