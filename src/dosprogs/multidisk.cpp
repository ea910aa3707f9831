#include "multidisk.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <vector>

#include "infozip.h"
#include "zipfile.h"
#include "spawn.h"
#include "platform/writeall.h"

namespace dosprogs {

namespace fs = std::filesystem;

namespace {

// How long the question for the next disk waits before it counts as unanswered.
constexpr int kAnswerSeconds = 600;

// Per member: local and central header, extra fields, encryption header, data descriptor.
constexpr std::int64_t kHeaderBytes = 256;
constexpr std::int64_t kEndBytes = 64 * 1024;

// The monotonic clock keeps a change of the system time from moving the answer deadline.
double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void writeText(int fd, const std::string& s) { plat::writeAll(fd, s.data(), s.size()); }

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Copies `from` to the new file `to` (never replacing one) and flushes it to the disk, which
// the user may take out next. Returns 0 or an errno value; a partial copy is removed.
int copyVolume(const fs::path& from, const fs::path& to) {
    Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return errno;
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) return errno;
    Fd out{::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0666)};
    if (out.fd < 0) return errno;
    int cleanup = addCleanup([to] { ::unlink(to.c_str()); });
    std::vector<char> buf(1 << 20);
    int err = 0;
    for (;;) {
        if (interrupted()) dieOfInterrupt();
        ssize_t n = ::read(in.fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            break;
        }
        if (n == 0) break;
        errno = 0;
        if (!plat::writeAll(out.fd, buf.data(), std::size_t(n))) {
            err = errno != 0 ? errno : EIO;
            break;
        }
    }
    if (err == 0 && ::fsync(out.fd) != 0) err = errno;
    if (::close(out.fd) != 0 && err == 0) err = errno;
    out.fd = -1;
    removeCleanup(cleanup);
    if (err) ::unlink(to.c_str());
    return err;
}

// Moves a staged volume into place: a rename on the same file system (never replacing a
// file), else a copy.
int putVolume(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        Fd dir{::open(to.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        // Syncing the directory puts the new name on the disk before the user may take it out; a
        // failure here is not reported.
        if (dir.fd >= 0) ::fsync(dir.fd);
        return 0;
    }
    // Other failures, such as EXDEV between file systems, fall through to the copy, whose O_EXCL
    // refuses an existing file as well.
    if (errno == EEXIST) return EEXIST;
    return copyVolume(from, to);
}

}  // namespace

// Counts the blocks open to unprivileged users; -1 means unknown, and placeVolumes then skips its
// room test.
std::int64_t freeBytesAt(const fs::path& dir) {
    struct statvfs v {};
    if (::statvfs(dir.c_str(), &v) != 0) return -1;
    return std::int64_t(v.f_bavail) * std::int64_t(v.f_frsize);
}

std::vector<fs::path> splitVolumes(const fs::path& last) {
    std::vector<fs::path> v;
    for (int k = 1; k < 100000; ++k) {
        char ext[16];
        std::snprintf(ext, sizeof ext, ".z%02d", k);
        fs::path p = last;
        p.replace_extension(ext);
        std::error_code ec;
        if (!fs::exists(p, ec)) break;
        v.push_back(p);
    }
    v.push_back(last);
    return v;
}

// Each name counts twice, for the local and the central header. Members of 1000 and 2000 bytes
// with names of 5 and 7 bytes give 65536 + 1256 + 2256 + 24 = 69072; empty lists give 65536.
std::int64_t archiveSizeBound(const std::vector<std::int64_t>& sizes,
                              const std::vector<std::size_t>& nameLengths) {
    std::int64_t total = kEndBytes;
    for (std::int64_t s : sizes) total += s + kHeaderBytes;
    for (std::size_t n : nameLengths) total += 2 * std::int64_t(n);
    return total;
}

DiskAnswer askForDisk(int number, int timeoutSeconds) {
    return askOnTerminal("Insert disk " + std::to_string(number), timeoutSeconds);
}

DiskAnswer askOnTerminal(const std::string& question, int timeoutSeconds) {
    Fd tty{::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)};
    if (tty.fd < 0) return DiskAnswer::NobodyThere;
    // A terminal of which we are not the foreground job would stop us at the first read.
    if (::tcgetpgrp(tty.fd) != ::getpgrp()) return DiskAnswer::NobodyThere;
    std::cout.flush();
    std::fflush(stdout);
    // In a DOS box TVNDEXIN passes standard output on through a pipe: give what was written
    // before the question a moment to reach the screen before the question does.
    if (!::isatty(1)) ::usleep(150 * 1000);
    ::tcflush(tty.fd, TCIFLUSH);   // keys typed before the question do not answer it
    writeText(tty.fd, "\n" + question + " and press Enter (Q and Enter to stop): ");
    double deadline = now() + timeoutSeconds;
    std::string line;
    for (;;) {
        int left = int((deadline - now()) * 1000);
        if (left <= 0) {
            writeText(tty.fd, "\nNo answer.\n");
            return DiskAnswer::NobodyThere;
        }
        pollfd p{tty.fd, POLLIN, 0};
        int r = ::poll(&p, 1, left);
        if (r < 0 && errno == EINTR) {
            if (interrupted()) dieOfInterrupt();
            continue;
        }
        if (r < 0) return DiskAnswer::NobodyThere;
        if (r == 0) continue;
        char c;
        ssize_t n = ::read(tty.fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            if (interrupted()) dieOfInterrupt();
            continue;
        }
        if (n <= 0) return DiskAnswer::NobodyThere;   // end of input, hang-up
        if (c == '\n' || c == '\r') break;
        line += c;
    }
    std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && (line[first] == 'q' || line[first] == 'Q'))
        return DiskAnswer::Quit;
    return DiskAnswer::Ready;
}

PlaceResult placeVolumes(const std::vector<fs::path>& staged, const fs::path& targetDir,
                         std::string* message) {
    std::vector<fs::path> onThisDisk;   // volumes of this run written since the last disk change
    // Deletes what this run wrote to the present disk; volumes on disks already swapped out stay
    // there.
    auto giveUp = [&](PlaceResult why, const std::string& text) {
        std::error_code ec;
        for (const auto& p : onThisDisk) fs::remove(p, ec);
        *message = text;
        return why;
    };
    for (std::size_t k = 0; k < staged.size(); ++k) {
        const int disk = int(k + 1);
        const fs::path& vol = staged[k];
        const fs::path dest = targetDir / vol.filename();
        if (k > 0) {
            DiskAnswer a = askForDisk(disk, kAnswerSeconds);
            if (a == DiskAnswer::Quit) return giveUp(PlaceResult::Quit, "Stopped before disk " + std::to_string(disk) + ".");
            // The list is emptied without deleting, as its files left with the previous disk. With
            // nobody there it keeps growing, so giving up later removes those volumes too.
            if (a == DiskAnswer::Ready) onThisDisk.clear();
            else std::cout << "Nobody can insert disk " << disk << ": it goes into the same directory.\n";
        }
        for (;;) {
            std::error_code ec;
            std::int64_t size = std::int64_t(fs::file_size(vol, ec));
            std::int64_t room = freeBytesAt(targetDir);
            struct stat st {};
            std::string problem;
            PlaceResult why = PlaceResult::Done;
            // lstat also catches a dangling link, which still occupies the name.
            if (::lstat(dest.c_str(), &st) == 0) {
                problem = dest.string() + " already exists on this disk.";
                why = PlaceResult::Exists;
            } else if (room >= 0 && size > room) {
                problem = "Not enough room for volume " + std::to_string(disk) + " (" +
                          std::to_string(size) + " bytes) on this disk.";
                why = PlaceResult::DiskFull;
            }
            if (why == PlaceResult::Done) break;
            std::cout << problem << "\n";
            DiskAnswer a = askForDisk(disk, kAnswerSeconds);
            if (a == DiskAnswer::Ready) {
                onThisDisk.clear();
                continue;
            }
            // When nobody answers, the cause found above is returned instead of Quit.
            return giveUp(a == DiskAnswer::Quit ? PlaceResult::Quit : why, problem);
        }
        int err = putVolume(vol, dest);
        if (err != 0)
            return giveUp(err == ENOSPC ? PlaceResult::DiskFull : PlaceResult::WriteError,
                          "Can't write " + dest.string() + ": " + std::strerror(err));
        // Recorded only after success: on EEXIST the file at dest is not ours and must survive
        // giveUp.
        onThisDisk.push_back(dest);
        std::cout << "Volume " << disk << " of " << staged.size() << " written: " << dest.string() << "\n";
    }
    return PlaceResult::Done;
}

bool joinVolumeSet(const fs::path& last, const fs::path& out) {
    // A split size of 0 makes zip write one unsplit archive to out; only the last volume is named,
    // and zip finds the others beside it.
    ToolCall c = zipCall({"-s", "0", last.string(), "--out", out.string()});
    c.output = ToolCall::Output::Discard;
    // zip asks for a volume it cannot read and asks again at end of input: "q" quits.
    c.input = ToolCall::Input::Text;
    c.inputText = "q\nq\nq\n";
    c.timeoutSeconds = 3600;
    c.tempDir = out.parent_path().string();
    return runTool(c).ok();
}

// --- a volume set read from its disks ---------------------------------------------------------

namespace {

// Where each member of a set begins, as the central directory on the last disk tells it.
struct MemberStart {
    std::uint32_t disk = 0;      // 0 = the first volume (name.z01)
    std::uint64_t offset = 0;    // of its local header in that volume
    std::string name;
};

bool readAt(int fd, std::string* into, std::uint64_t at, std::size_t n) {
    into->assign(n, '\0');
    return preadAll(fd, into->data(), n, at);
}

// The member starts of the set whose last volume is `last`; nothing known (an empty list) when
// its directory does not lie whole on that volume or cannot be read.
std::vector<MemberStart> memberStarts(const fs::path& last) {
    std::vector<MemberStart> starts;
    const ZipFacts facts = readZipFacts(last);
    if (!facts.hasEndRecord || facts.zip64) return starts;
    Fd in{::open(last.c_str(), O_RDONLY | O_CLOEXEC)};
    std::string end;
    if (in.fd < 0 || !readAt(in.fd, &end, facts.endOffset, 22)) return starts;
    const auto* e = reinterpret_cast<const unsigned char*>(end.data());
    if (le32(e) != zipfmt::kEndSig || le16(e + 6) != le16(e + 4)) return starts;   // directory elsewhere
    const std::uint32_t cdSize = le32(e + 12), cdOffset = le32(e + 16);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0 || std::uint64_t(cdOffset) + cdSize > std::uint64_t(st.st_size)) return starts;
    std::string cd;
    if (!readAt(in.fd, &cd, cdOffset, cdSize)) return starts;
    const auto* p = reinterpret_cast<const unsigned char*>(cd.data());
    for (std::size_t at = 0; at + 46 <= cd.size();) {
        if (le32(p + at) != zipfmt::kCentralSig) break;
        const std::size_t nameLen = le16(p + at + 28), extraLen = le16(p + at + 30), commentLen = le16(p + at + 32);
        if (at + 46 + nameLen > cd.size()) break;
        MemberStart m{le16(p + at + 34), le32(p + at + 42), cd.substr(at + 46, nameLen)};
        // Zip64 values stand in the extra field; such a member is not checked.
        if (m.disk != 0xFFFF && m.offset != 0xFFFFFFFFu) starts.push_back(std::move(m));
        at += 46 + nameLen + extraLen + commentLen;
    }
    return starts;
}

// Volume `disk` (0 = name.z01) of the set: each member that begins on it has its local header,
// with its name, where the directory says.
bool isVolumeOfSet(const fs::path& vol, std::uint32_t disk, const std::vector<MemberStart>& starts) {
    Fd in{::open(vol.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st {};
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::string h;
    if (disk == 0 && (!readAt(in.fd, &h, 0, 4) || le32(reinterpret_cast<const unsigned char*>(h.data())) != 0x08074b50u))
        return false;   // the first volume of a split set begins with the split mark
    for (const MemberStart& m : starts) {
        if (m.disk != disk) continue;
        if (!readAt(in.fd, &h, m.offset, 30)) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(h.data());
        if (le32(p) != zipfmt::kLocalSig || le16(p + 26) != m.name.size()) return false;
        std::string name;
        if (!readAt(in.fd, &name, m.offset + 30, m.name.size()) || name != m.name) return false;
    }
    return true;
}

fs::path volumeName(const fs::path& last, int k) {
    char ext[16];
    std::snprintf(ext, sizeof ext, ".z%02d", k);
    fs::path p = last;
    p.replace_extension(ext);
    return p;
}

}  // namespace

GatherResult gatherVolumeSet(const fs::path& last, int disks, const std::string& driveName,
                             const fs::path& intoDir, std::string* message) {
    const fs::path stagedLast = intoDir / last.filename();
    if (int err = copyVolume(last, stagedLast); err != 0) {
        *message = "Can't copy " + last.string() + ": " + std::strerror(err);
        return GatherResult::WriteError;
    }
    const std::vector<MemberStart> starts = memberStarts(stagedLast);
    for (int k = 1; k <= disks; ++k) {
        const fs::path want = volumeName(last, k);
        bool asked = false;
        for (;;) {
            std::error_code ec;
            const bool there = fs::exists(want, ec);
            if (there && isVolumeOfSet(want, std::uint32_t(k - 1), starts)) break;
            if (there) std::cout << "The disk in drive " << driveName << " does not hold disk " << k
                                 << " of this backup (" << want.filename().string() << ").\n";
            else if (asked) std::cout << want.filename().string() << " is not on the disk in drive "
                                      << driveName << ".\n";
            DiskAnswer a = askOnTerminal("Insert disk " + std::to_string(k) + " of the backup into drive " +
                                             driveName,
                                         kAnswerSeconds);
            if (a == DiskAnswer::Quit) {
                *message = "Stopped before disk " + std::to_string(k) + " of the backup.";
                return GatherResult::Quit;
            }
            if (a == DiskAnswer::NobodyThere) {
                *message = "Disk " + std::to_string(k) + " of the backup (" + want.filename().string() +
                           ") is not in drive " + driveName +
                           ", and nobody can insert it: the DOS box is hidden or does not answer. "
                           "Copy all volumes of the backup into one directory and restore from there.";
                return GatherResult::NobodyThere;
            }
            asked = true;
        }
        if (int err = copyVolume(want, intoDir / want.filename()); err != 0) {
            *message = "Can't copy " + want.string() + ": " + std::strerror(err);
            return GatherResult::WriteError;
        }
        std::cout << "Disk " << k << " of " << disks + 1 << " read: " << want.filename().string() << "\n";
    }
    return GatherResult::Done;
}

}  // namespace dosprogs
