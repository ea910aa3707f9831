/*
 * Reads the AES-encrypted members of a zip archive through zipaes, while unzip keeps the other
 * members. AesMembers joins two readings of the directory by index, so its methods must get the
 * same ZipFacts it was built from; coverAll, forUnzip and appendExclusions then split the work.
 * testArchiveWithAes runs both halves and merges their results into one unzip-style code, and
 * stageAesMember decrypts a single member into a staging directory. Separately, restoreAesBlocks
 * mends central headers that lack the AES extra block, using the local headers.
 */
#include "aesmembers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iostream>

#include "infozip.h"
#include "zipextract.h"
#include "zipdirectory.h"
#include "zipnames.h"

namespace dosprogs {

namespace {

// Compares without wildcards, under three spellings of the entry's name. Entry "docs/" is cut to
// "docs", so "docs" and "docs/" both select it, but neither selects "docs/a.txt".
bool selects(const ZipEntry& e, const std::string& name) {
    for (std::string t : {e.name, restoredName(e), unzipOemName(e.name)}) {
        if (t == name) return true;
        while (!t.empty() && t.back() == '/') t.pop_back();
        if (t == name || t + "/" == name) return true;
    }
    return false;
}

bool selectedBy(const ZipEntry& e, const std::set<std::string>& names) {
    if (names.empty()) return true;
    for (const std::string& n : names)
        if (selects(e, n)) return true;
    return false;
}

mode_t memberMode(const ZipEntry& e) {
    // A host byte of 3 means Unix, whose st_mode sits in the upper half: 0x81A40000 gives 0100644,
    // hence 0644. Otherwise DOS attribute bit 0, read-only, decides.
    const std::uint32_t unixMode = e.externalAttributes >> 16;
    if ((e.versionMadeBy >> 8) == 3 && S_ISREG(unixMode)) return unixMode & 0777;
    return (e.externalAttributes & 1) ? 0444 : 0666;
}

// Puts an outcome on the scale of unzip's exit codes, so that worse() can weigh it against what
// unzip returns. WriteFailed falls under the default.
int codeFor(zipaes::ReadOutcome r) {
    switch (r) {
    case zipaes::ReadOutcome::Good: return 0;
    case zipaes::ReadOutcome::WrongPassword: return 82;
    case zipaes::ReadOutcome::Unsupported: return 81;
    case zipaes::ReadOutcome::Unreadable: return 3;
    default: return 2;
    }
}

// The worse of two unzip codes, as a test reports the archive.
int worse(int a, int b) {
    // Numeric order would mislead: a wrong password (82) ranks below an archive error (2). Ties
    // keep `a`, so worse(81, 3) is 81.
    auto rank = [](int c) { return c == 0 ? 0 : c == 1 ? 1 : c == 82 ? 2 : c == 2 ? 3 : 4; };
    return rank(b) > rank(a) ? b : a;
}

}  // namespace

AesMembers::AesMembers(const std::filesystem::path& archive, const ZipFacts& facts) {
    bool any = false;
    for (const ZipEntry& e : facts.entries) any = any || e.method == zipaes::kMethod;
    if (!any) return;
    OldArchive dir;
    std::string why;
    // A failure or a different entry count leaves the object empty, and testArchiveWithAes then
    // hands the whole archive to unzip. The name check below guards the pairing by index entry by
    // entry.
    if (!readOldArchive(archive, &dir, &why) || dir.entries.size() != facts.entries.size()) return;
    for (std::size_t i = 0; i < facts.entries.size(); ++i) {
        const ZipEntry& e = facts.entries[i];
        if (!zipaes::isAesEntry(e.method, e.extra) || dir.entries[i].name != e.name) continue;
        members_.push_back({i, dir.entries[i], std::time_t(memberMtime(dir.entries[i]))});
        indices_.insert(i);
    }
}

// True means unzip has no file left to handle among these names; directory entries do not count
// against it.
bool AesMembers::coverAll(const ZipFacts& facts, const std::set<std::string>& names) const {
    if (members_.empty()) return false;
    for (std::size_t i = 0; i < facts.entries.size(); ++i) {
        const ZipEntry& e = facts.entries[i];
        if (!indices_.count(i) && !isDirectoryEntry(e) && selectedBy(e, names)) return false;
    }
    return true;
}

std::vector<std::string> AesMembers::forUnzip(const ZipFacts& facts, const std::vector<std::string>& names) const {
    if (members_.empty()) return names;
    std::vector<std::string> out;
    for (const std::string& n : names) {
        bool aesOnly = false, other = false;
        for (std::size_t i = 0; i < facts.entries.size(); ++i)
            if (selects(facts.entries[i], n)) (indices_.count(i) ? aesOnly : other) = true;
        // A name that matches nothing stays in, so that unzip can report it. An empty result needs
        // care: unzip without member names takes the whole archive.
        if (other || !aesOnly) out.push_back(n);
    }
    return out;
}

// Adds the patterns only; the caller has to put "-x" in front of them.
void AesMembers::appendExclusions(std::vector<std::string>* patterns) const {
    // Both readings of a name without the UTF-8 flag: unzip may take it through its OEM table
    // (a pattern that matches nothing only makes it say so).
    for (const AesMember& m : members_) {
        patterns->push_back(unzipLiteral(m.entry.name));
        const std::string oem = unzipOemName(m.entry.name);
        if (!(m.entry.flags & zipfmt::kFlagUtf8) && oem != m.entry.name) patterns->push_back(unzipLiteral(oem));
    }
}

StagedAes stageAesMember(int archiveFd, const AesMember& m, const ZipEntry& e, const std::string& password,
                         int stageDirFd) {
    StagedAes s;
    s.name = ".aes-" + std::to_string(m.index);
    // The name comes from the index, so no path from the archive is used here. O_EXCL makes an
    // existing file a WriteFailed instead of overwriting it.
    int fd = ::openat(stageDirFd, s.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        s.err = errno;
        s.outcome = zipaes::ReadOutcome::WriteFailed;
        return s;
    }
    s.outcome = zipaes::readMember(archiveFd, m.entry, password, fd, &s.err);
    if (s.outcome == zipaes::ReadOutcome::Good) {
        const std::time_t t = m.mtime;
        const struct timespec times[2] = {{t, 0}, {t, 0}};
        // Set after the data, because writing would move the modification time again.
        if (::fchmod(fd, memberMode(e)) != 0 || ::futimens(fd, times) != 0) {
            s.err = errno;
            s.outcome = zipaes::ReadOutcome::WriteFailed;
        }
    }
    // Closing can report a late write error, but it must not hide an earlier failure's outcome and
    // errno.
    if (::close(fd) != 0 && s.outcome == zipaes::ReadOutcome::Good) {
        s.err = errno;
        s.outcome = zipaes::ReadOutcome::WriteFailed;
    }
    if (s.outcome != zipaes::ReadOutcome::Good) ::unlinkat(stageDirFd, s.name.c_str(), 0);
    return s;
}

// Returns 9 when the archive cannot be opened for its AES members and -1 when unzip does not start
// or exit normally, whatever the AES members gave.
int testArchiveWithAes(const std::filesystem::path& archive, const std::string& password, bool show) {
    const ZipFacts facts = readZipFacts(archive);
    const AesMembers aes(archive, facts);
    int code = 0;
    if (!aes.empty()) {
        int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 9;
        for (const AesMember& m : aes.members()) {
            zipaes::ReadOutcome r = zipaes::readMember(fd, m.entry, password, -1);
            if (show)
                std::cout << "    testing: " << restoredName(facts.entries[m.index]) << "   "
                          << (r == zipaes::ReadOutcome::Good ? "OK (AES-256)" : zipaes::outcomeWords(r)) << "\n";
            code = worse(code, codeFor(r));
        }
        ::close(fd);
        if (aes.coverAll(facts, {})) return code;
    }
    std::vector<std::string> args = {show ? "-tq" : "-tqq", archive.string()};
    if (!aes.empty()) {
        args.push_back("-x");
        aes.appendExclusions(&args);
    }
    ToolCall c = unzipCall(args, password);
    if (!show) c.output = ToolCall::Output::Discard;
    ToolResult r = runTool(c);
    if (!r.started || !r.exited) return -1;
    return worse(r.code, code);
}

bool hasAesEntries(const ZipFacts& facts) {
    // Goes by the method alone, so an entry whose AES extra block is lost still counts, though
    // AesMembers also consults the extra field.
    for (const ZipEntry& e : facts.entries)
        if (e.method == zipaes::kMethod) return true;
    return false;
}

// True also covers archives that need no mending or have a layout this leaves alone; false means
// opening, copying or replacing failed. Only the final rename touches the archive.
bool restoreAesBlocks(const std::filesystem::path& archive) {
    int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const ZipEnd end = readZipEnd(fd);
    if (!end.found || end.zip64 || end.isVolume() || end.centralSize > end.centralEnd) return true;
    const std::uint64_t cdStart = end.centralEnd - end.centralSize;
    // Bytes put in front of the archive shift its recorded offsets. With the directory found at
    // 1500 but recorded at 1000, shift is 500, and a local header recorded at 40 is read at 540.
    const std::uint64_t shift = cdStart - std::min(cdStart, end.centralOffset);
    std::string cd, tail;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || std::uint64_t(st.st_size) < end.endOffset ||
        !readExactlyAt(fd, cdStart, std::size_t(end.centralSize), &cd) ||
        !readExactlyAt(fd, end.endOffset, std::size_t(std::uint64_t(st.st_size) - end.endOffset), &tail) ||
        tail.size() < 22)
        return true;
    std::string out;
    int changed = 0;
    std::size_t at = 0;
    for (std::uint64_t n = 0; n < end.entryCount; ++n) {
        CentralEntry ce;
        std::optional<std::size_t> next = readCentralHeader(cd, at, &ce);
        if (!next || *next > cd.size()) return true;   // not a directory this can mend
        std::string raw = cd.substr(at, *next - at);
        at = *next;
        if (ce.method == zipaes::kMethod && !extraBlock(ce.extra, zipaes::kExtraId)) {
            unsigned char lh[30];
            std::string localExtra;
            if (preadAll(fd, lh, sizeof lh, ce.offset + shift) && le32(lh) == zipfmt::kLocalSig &&
                readExactlyAt(fd, ce.offset + shift + 30 + le16(lh + 26), le16(lh + 28), &localExtra)) {
                const std::string block = zipaes::carriedAesBlock(localExtra);
                const std::size_t nameLen = le16(reinterpret_cast<const unsigned char*>(raw.data()) + 28);
                const std::size_t extraLen = le16(reinterpret_cast<const unsigned char*>(raw.data()) + 30);
                // The local header's extra field, whole: the central one may be cut short.
                if (!block.empty() && 46 + nameLen + extraLen <= raw.size()) {
                    // The extra field follows the 46 fixed bytes and the name: after an 8-byte
                    // name it starts at 54. Its length goes into bytes 30 and 31, low byte first,
                    // and fits because it came from a 16-bit field.
                    raw.replace(46 + nameLen, extraLen, localExtra);
                    raw[30] = char(localExtra.size() & 0xFF);
                    raw[31] = char(localExtra.size() >> 8);
                    ++changed;
                }
            }
        }
        out += raw;
    }
    if (changed == 0) return true;
    std::string head;
    if (!readExactlyAt(fd, 0, std::size_t(cdStart), &head)) return false;
    const std::uint32_t size = std::uint32_t(out.size());
    // Bytes 12 to 15 of the end record hold the directory's size. Its start and the local headers
    // do not move, so the recorded offsets stay valid.
    for (int i = 0; i < 4; ++i) tail[12 + std::size_t(i)] = char((size >> (8 * i)) & 0xFF);
    const std::filesystem::path tmp = archive.string() + ".aes";
    int w = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (w < 0) return false;
    bool ok = true;
    for (const std::string* part : {&head, &out, &tail}) {
        std::size_t done = 0;
        while (ok && done < part->size()) {
            ssize_t k = ::write(w, part->data() + done, part->size() - done);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) ok = false;
            else done += std::size_t(k);
        }
    }
    // The data must reach the disk before the rename, or a crash could leave the archive's name on
    // an incomplete file. Both calls stand before `ok` so that they run even after a failed write.
    ok = ::fsync(w) == 0 && ok;
    ok = ::close(w) == 0 && ok;
    ok = ok && ::rename(tmp.c_str(), archive.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

bool hasAesMembers(const std::filesystem::path& archive) { return hasAesEntries(readZipFacts(archive)); }

}  // namespace dosprogs
