#include "zipdirectory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dosprogs {

using namespace zipfmt;

namespace {

// The extra field without its Zip64 block (the writer writes its own).
std::string withoutZip64(std::string_view extra) {
    std::string rest;
    forEachExtraBlock(extra, [&](std::uint16_t id, std::string_view data) {
        if (id == 0x0001) return;
        put16(rest, id);
        put16(rest, std::uint32_t(data.size()));
        rest += data;
    });
    return rest;
}

// Where the central directory is, as the end record says. False (why set) for no archive, one
// whose comment does not reach to the end of the file, or a volume.
bool findDirectory(int fd, const std::string& name, ZipEnd* end, std::string* why) {
    const std::string invalid = "zip file structure invalid (" + name + ")";
    const std::string volume = name + " is one disk of a volume set; a volume set cannot be updated.";
    *end = readZipEnd(fd);
    if (end->unreadable) {
        *why = "cannot read " + name;
        return false;
    }
    if (!end->found || !end->exact) {
        *why = invalid;
        return false;
    }
    if (end->endDisk != 0 || end->endCentralDisk != 0) {
        *why = volume;
        return false;
    }
    if (end->zip64Lost) {
        *why = invalid;
        return false;
    }
    if (end->isVolume()) {
        *why = volume;
        return false;
    }
    if (end->centralSize > end->centralEnd || end->centralOffset > end->centralEnd - end->centralSize) {
        *why = invalid;
        return false;
    }
    return true;
}

// The entries of a central directory; `shift` moves every offset (data in front of the archive,
// a self-extractor). False when an entry does not fit.
bool readCentralEntries(const std::string& cd, std::uint64_t entries, std::uint64_t shift,
                        std::uint64_t cdStart, std::vector<CentralEntry>* out) {
    std::size_t i = 0;
    for (std::uint64_t n = 0; n < entries; ++n) {
        CentralEntry ce;
        const auto next = readCentralHeader(cd, i, &ce);
        if (!next || *next > cd.size()) return false;
        readZip64Values(&ce);
        ce.extra = withoutZip64(ce.extra);
        if (ce.offset >= cdStart - shift) return false;
        ce.offset += shift;
        out->push_back(std::move(ce));
        i = *next;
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
    ZipEnd d;
    if (!findDirectory(fd, name, &d, why)) return false;
    out->comment = d.comment;
    const std::uint64_t shift = d.centralEnd - d.centralSize - d.centralOffset;
    out->cdStart = d.centralOffset + shift;
    std::string cd;
    if (d.centralSize > 0 && !readExactlyAt(fd, out->cdStart, std::size_t(d.centralSize), &cd)) {
        *why = "cannot read " + path.string();
        return false;
    }
    if (!readCentralEntries(cd, d.entryCount, shift, out->cdStart, &out->entries)) {
        *why = "zip file structure invalid (" + name + ")";
        return false;
    }
    return true;
}

}  // namespace dosprogs
