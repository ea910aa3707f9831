/*
 * Moves the staged volumes of a split archive onto one or more disks, with helpers that estimate
 * size, list volumes and join a set. placeVolumes drives the work: it asks for disks through
 * askForDisk, checks for a name clash and for room, then writes through putVolume, which renames
 * or falls back to copyVolume. Neither way replaces an existing file. When a run gives up, it
 * removes only the volumes written since the last confirmed disk change.
 */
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
#include "spawn.h"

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

void writeText(int fd, const std::string& s) { writeAll(fd, s.data(), s.size()); }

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
    // Registered only after O_EXCL has succeeded, so the cleanup can only unlink a file made by
    // this call.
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
        // If writeAll fails without setting errno, the cleared value selects EIO, so a failed
        // write never returns 0.
        errno = 0;
        if (!writeAll(out.fd, buf.data(), std::size_t(n))) {
            err = errno != 0 ? errno : EIO;
            break;
        }
    }
    if (err == 0 && ::fsync(out.fd) != 0) err = errno;
    if (::close(out.fd) != 0 && err == 0) err = errno;
    // Without this the destructor would close the same number a second time.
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
    Fd tty{::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)};
    if (tty.fd < 0) return DiskAnswer::NobodyThere;
    // A terminal of which we are not the foreground job would stop us at the first read.
    if (::tcgetpgrp(tty.fd) != ::getpgrp()) return DiskAnswer::NobodyThere;
    std::cout.flush();
    std::fflush(stdout);
    ::tcflush(tty.fd, TCIFLUSH);   // keys typed before the question do not answer it
    writeText(tty.fd, "\nInsert disk " + std::to_string(number) +
                          " and press Enter (Q and Enter to stop): ");
    // One deadline covers the whole answer: signals and single keys do not extend it.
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
    // Only the first non-blank character counts: " quit" stops, while an empty line means Ready.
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

}  // namespace dosprogs
