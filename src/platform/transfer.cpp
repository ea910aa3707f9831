#include "transfer.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

#include "casefold.h"
#include "dospath.h"

namespace plat {

namespace {

constexpr const char* kDosAttribXattr = "user.DOSATTRIB";
constexpr std::int64_t kChunk = std::int64_t(8) << 20;   // one copy_file_range call
constexpr std::size_t kBuffer = std::size_t(1) << 20;    // the read/write fall-back

// Closes a descriptor on every path out of a scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now and tells whether the close itself went well (a late write error shows here).
    int close() {
        int err = 0;
        if (fd_ >= 0 && ::close(fd_) != 0) err = errno;
        fd_ = -1;
        return err;
    }

private:
    int fd_;
};

FileId idOf(const struct stat& st) { return FileId{st.st_dev, st.st_ino}; }

bool onFat(int fd) {
    struct statfs sfs;
    return ::fstatfs(fd, &sfs) == 0 && sfs.f_type == MSDOS_SUPER_MAGIC;
}

// The destination being full, write-protected or gone: nothing more can go there.
bool endsTheRun(int err) {
    switch (err) {
    case ENOSPC: case EDQUOT: case EFBIG: case EROFS: case EACCES: case EPERM:
    case EIO: case ENXIO: case ENODEV: case ENOMEDIUM: case ENOTCONN:
        return true;
    default:
        return false;
    }
}

DosError destinationError(int err) {
    switch (err) {
    case ENOSPC: case EDQUOT: case EFBIG: return DosError::DiskFull;
    case EROFS: case EACCES: case EPERM: return DosError::WriteProtected;
    case EIO: case ENXIO: case ENODEV: case ENOMEDIUM: case ENOTCONN: return DosError::NotReady;
    default: return dosErrorFromErrno(err);
    }
}

FileResult failed(DosError e) { return {Outcome::Failed, e}; }
FileResult destFailed(int err) {
    return {endsTheRun(err) ? Outcome::RunEnded : Outcome::Failed, destinationError(err)};
}

std::string randomSuffix() {
    static std::mt19937_64 gen{std::random_device{}()};
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(gen()));
    return buf;
}

}  // namespace

std::optional<FileId> fileIdentity(std::string_view dosPath) {
    Resolved r = DosWorld::instance().resolve(dosPath);
    struct stat st;
    if (!r.ok() || ::stat(r.host.c_str(), &st) != 0) return std::nullopt;
    return idOf(st);
}

struct TransferRun::State {
    Fd src, dst;
    struct stat srcSt {}, dstSt {};
    std::string dstDos;
    bool srcFat = false, dstFat = false;
    bool dstWritable = true;
    // What the file systems can do, learnt on the first file and kept for the run.
    bool mayClone = true, mayCopyRange = true, mayTmpFile = true;
    // The destination's names: exact, and case-folded to the first in sort order.
    std::unordered_map<std::string, bool> exact;
    std::unordered_map<std::u32string, std::string> folded;
    // The names this run has put there, case-folded: never asked about or overwritten again.
    std::unordered_map<std::u32string, bool> written;

    void remember(const std::string& name) {
        exact.emplace(name, true);
        auto [it, fresh] = folded.emplace(foldCase(name), name);
        if (!fresh && name < it->second) it->second = name;
    }
    void wrote(const std::string& name) {
        remember(name);
        written.emplace(foldCase(name), true);
    }
    bool isWritten(const std::string& name) const { return written.count(foldCase(name)) != 0; }
    void forget(const std::string& name) {
        exact.erase(name);
        auto it = folded.find(foldCase(name));
        if (it != folded.end() && it->second == name) folded.erase(it);
    }
    std::optional<std::string> lookup(std::string_view name) const {
        std::string n(name);
        if (exact.count(n)) return n;
        auto it = folded.find(foldCase(name));
        if (it != folded.end()) return it->second;
        return std::nullopt;
    }
    DosError readIndex();
    std::uint8_t sourceBits(int fd) const;
    void keepAttributes(int in, int out, const struct stat& st);
    int copyData(int in, int out, const struct stat& st, const Progress& progress);
    int copyRange(int in, int out, std::int64_t from, std::int64_t to, std::int64_t total,
                  std::int64_t* done, const Progress& progress, bool toEnd);
    std::optional<FileResult> chooseTarget(std::string_view name, bool sameFile,
                                           const AskOverwrite& ask, std::string* finalName,
                                           bool* replace);
    FileResult moveLink(int srcDir, const std::string& name, const std::string& finalName, bool replace);
    FileResult writeBeside(int in, const struct stat& st, const std::string& finalName,
                           bool replace, bool flush, const Progress& progress);
};

DosError TransferRun::State::readIndex() {
    int fd = ::openat(dst.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return dosErrorFromErrno(errno);
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return dosErrorFromErrno(errno);
    }
    while (dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        remember(n);
    }
    ::closedir(d);
    return DosError::None;
}

TransferRun::TransferRun() : s_(std::make_unique<State>()) {
    // A file-size limit reports itself as EFBIG instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
}
TransferRun::~TransferRun() = default;

DosError TransferRun::open(std::string_view sourceDir, std::string_view destDir) {
    s_ = std::make_unique<State>();
    auto openDir = [](std::string_view dos, Fd* fd, struct stat* st) {
        Resolved r = DosWorld::instance().resolve(dos);
        if (!r.ok()) return r.error == DosError::FileNotFound ? DosError::PathNotFound : r.error;
        fd->reset(::open(r.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd->ok()) return errno == ENOTDIR ? DosError::PathNotFound : dosErrorFromErrno(errno);
        ::fstat(fd->get(), st);
        return DosError::None;
    };
    if (DosError e = openDir(sourceDir, &s_->src, &s_->srcSt); e != DosError::None) return e;
    if (DosError e = openDir(destDir, &s_->dst, &s_->dstSt); e != DosError::None) return e;
    s_->dstDos = DosWorld::instance().absolute(destDir);
    s_->srcFat = onFat(s_->src.get());
    s_->dstFat = onFat(s_->dst.get());
    // A directory nobody may write to is write-protected, also for the administrator.
    s_->dstWritable = (s_->dstSt.st_mode & 0222) && ::faccessat(s_->dst.get(), ".", W_OK, 0) == 0;
    return s_->readIndex();
}

bool TransferRun::sameDirectory() const { return idOf(s_->srcSt) == idOf(s_->dstSt); }
bool TransferRun::sameFileSystem() const { return s_->srcSt.st_dev == s_->dstSt.st_dev; }

std::optional<std::string> TransferRun::existingTarget(std::string_view name) const {
    return s_->lookup(name);
}

bool TransferRun::targetIsSameFile(std::string_view name) const {
    auto target = s_->lookup(name);
    if (!target) return false;
    const std::string n(name);
    struct stat a, b;
    for (int flags : {0, AT_SYMLINK_NOFOLLOW})
        if (::fstatat(s_->src.get(), n.c_str(), &a, flags) == 0 &&
            ::fstatat(s_->dst.get(), target->c_str(), &b, flags) == 0 && idOf(a) == idOf(b))
            return true;
    return false;
}

// Hidden, system and archive of the source: the FAT byte, else the extended attribute.
std::uint8_t TransferRun::State::sourceBits(int fd) const {
    if (srcFat) {
        std::uint32_t fat = 0;
        if (::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &fat) == 0) return std::uint8_t(fat & 0x26);
        return 0;
    }
    char buf[256];
    ssize_t n = ::fgetxattr(fd, kDosAttribXattr, buf, sizeof buf - 1);
    if (n <= 2) return 0;
    buf[n] = 0;
    return std::uint8_t(std::strtoul(buf + 2, nullptr, 16) & 0x26);
}

// Permission bits (read-only among them), times and the DOS attributes. A file system that
// cannot keep hidden, system or archive does not fail a copy whose content is complete.
void TransferRun::State::keepAttributes(int in, int out, const struct stat& st) {
    const std::uint8_t bits = (srcFat || dstFat) ? sourceBits(in) : 0;
    if (dstFat) {
        std::uint32_t fat = 0;
        if (::ioctl(out, FAT_IOCTL_GET_ATTRIBUTES, &fat) == 0) {
            fat = (fat & ~std::uint32_t(0x26)) | bits;
            ::ioctl(out, FAT_IOCTL_SET_ATTRIBUTES, &fat);
        }
    } else if (srcFat) {
        if (bits) {
            char text[16];
            int len = std::snprintf(text, sizeof text, "0x%x", unsigned(bits));
            ::fsetxattr(out, kDosAttribXattr, text, std::size_t(len), 0);
        }
    } else {
        char buf[512];
        ssize_t n = ::fgetxattr(in, kDosAttribXattr, buf, sizeof buf);
        if (n > 0) ::fsetxattr(out, kDosAttribXattr, buf, std::size_t(n), 0);
    }
    ::fchmod(out, st.st_mode & 07777);
    timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
}

// Copies [from, to) of `in` (or from `from` to the end of file when `toEnd`); an errno or 0.
int TransferRun::State::copyRange(int in, int out, std::int64_t from, std::int64_t to,
                                  std::int64_t total, std::int64_t* done,
                                  const Progress& progress, bool toEnd) {
    loff_t inOff = from, outOff = from;
    while (toEnd || inOff < to) {
        const std::int64_t want = toEnd ? kChunk : std::min(kChunk, to - inOff);
        ssize_t n = -1;
        if (mayCopyRange) {
            n = ::copy_file_range(in, &inOff, out, &outOff, std::size_t(want), 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                          errno == EOPNOTSUPP || errno == EBADF)) {
                mayCopyRange = false;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
        } else {
            static thread_local std::vector<char> buf(kBuffer);
            n = ::pread(in, buf.data(), std::size_t(std::min<std::int64_t>(want, kBuffer)), inOff);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            for (ssize_t w = 0; w < n;) {
                ssize_t k = ::pwrite(out, buf.data() + w, std::size_t(n - w), outOff + w);
                if (k < 0 && errno == EINTR) continue;
                if (k < 0) return errno;
                w += k;
            }
            inOff += n;
            outOff += n;
        }
        if (n == 0) break;   // the end of the file, wherever it is now
        *done += n;
        if (progress) progress(*done, std::max(total, *done));
    }
    return 0;
}

// The content: a clone where the file system shares blocks, else the data runs of the file
// (holes stay holes) in large kernel-side chunks, read and write where that is not offered.
int TransferRun::State::copyData(int in, int out, const struct stat& st, const Progress& progress) {
    const std::int64_t size = st.st_size;
    if (mayClone && size > 0) {
        if (::ioctl(out, FICLONE, in) == 0) {
            if (progress) progress(size, size);
            return 0;
        }
        if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EXDEV || errno == EINVAL ||
            errno == ENOSYS || errno == EBADF || errno == EPERM)
            mayClone = false;
        else if (endsTheRun(errno))
            return errno;
    }
    std::int64_t done = 0;
    const bool sparse = std::int64_t(st.st_blocks) * 512 < size;
    if (sparse) {
        std::int64_t pos = 0;
        while (pos < size) {
            off_t data = ::lseek(in, pos, SEEK_DATA);
            if (data < 0) break;   // only a hole is left (ENXIO)
            off_t hole = ::lseek(in, data, SEEK_HOLE);
            if (hole < 0) hole = size;
            done += data - pos;   // a hole counts as done
            if (int err = copyRange(in, out, data, hole, size, &done, progress, false)) return err;
            pos = hole;
        }
        done = std::max(done, size);
        // Whatever the file gained while it was read.
        if (int err = copyRange(in, out, size, 0, size, &done, progress, true)) return err;
        const std::int64_t end = ::lseek(in, 0, SEEK_END);
        if (::ftruncate(out, std::max<std::int64_t>(end, size)) != 0) return errno;
    } else if (int err = copyRange(in, out, 0, 0, size, &done, progress, true)) {
        return err;
    }
    if (progress) progress(std::max(done, size), std::max(done, size));
    return 0;
}

// Writes the copy into a nameless (else a hidden named) file in the destination and links it
// in as `finalName` (over the old target when `replace`). On failure nothing new remains.
FileResult TransferRun::State::writeBeside(int in, const struct stat& st,
                                           const std::string& finalName, bool replace, bool flush,
                                           const Progress& progress) {
    if (!dstWritable) return {Outcome::RunEnded, DosError::WriteProtected};
    Fd out;
    std::string tmpName;
    if (mayTmpFile) {
        out.reset(::openat(dst.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (!out.ok() && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ||
                          errno == ENOENT))
            mayTmpFile = false;
        else if (!out.ok())
            return destFailed(errno);
    }
    auto removeTemp = [&] {
        if (!tmpName.empty()) ::unlinkat(dst.get(), tmpName.c_str(), 0);
    };
    if (!out.ok()) {
        for (int tries = 0; tries < 8 && !out.ok(); ++tries) {
            tmpName = ".tvncopy." + randomSuffix();
            out.reset(::openat(dst.get(), tmpName.c_str(),
                               O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
            if (!out.ok() && errno != EEXIST) return destFailed(errno);
        }
        if (!out.ok()) return failed(DosError::FileExists);
    }
    int err = copyData(in, out.get(), st, progress);
    if (!err) keepAttributes(in, out.get(), st);
    if (!err && flush && ::fsync(out.get()) != 0) err = errno;
    if (err) {
        out.reset();
        removeTemp();
        return destFailed(err);
    }
    if (tmpName.empty()) {
        // The nameless file gets its name: directly when it is new, through a hidden name
        // renamed over the old target when it replaces one.
        const std::string proc = "/proc/self/fd/" + std::to_string(out.get());
        const std::string linkName = replace ? ".tvncopy." + randomSuffix() : finalName;
        if (::linkat(AT_FDCWD, proc.c_str(), dst.get(), linkName.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            err = errno;
            return err == EEXIST ? failed(DosError::FileExists) : destFailed(err);
        }
        if (replace) tmpName = linkName;
        else if (int e = out.close()) {
            ::unlinkat(dst.get(), finalName.c_str(), 0);
            return destFailed(e);
        }
    }
    if (int e = out.close()) {
        removeTemp();
        return destFailed(e);
    }
    if (!tmpName.empty()) {
        int rc = replace ? ::renameat(dst.get(), tmpName.c_str(), dst.get(), finalName.c_str())
                         : ::renameat2(dst.get(), tmpName.c_str(), dst.get(), finalName.c_str(),
                                       RENAME_NOREPLACE);
        if (rc != 0 && !replace && errno == EINVAL) {
            struct stat there;
            rc = ::fstatat(dst.get(), finalName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0
                     ? (errno = EEXIST, -1)
                     : ::renameat(dst.get(), tmpName.c_str(), dst.get(), finalName.c_str());
        }
        if (rc != 0) {
            err = errno;
            removeTemp();
            return err == EEXIST ? failed(DosError::FileExists) : destFailed(err);
        }
    }
    if (flush && ::fsync(dst.get()) != 0) return destFailed(errno);
    wrote(finalName);
    return {};
}

// A link moved between file systems: the same link made beside its target under a hidden name,
// put in place with one rename (over the old target only when `replace`), then the source link
// deleted. On failure nothing new remains.
FileResult TransferRun::State::moveLink(int srcDir, const std::string& name, const std::string& finalName,
                                        bool replace) {
    if (!dstWritable) return {Outcome::RunEnded, DosError::WriteProtected};
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t len = ::readlinkat(srcDir, name.c_str(), target.data(), target.size());
    if (len < 0) return failed(dosErrorFromErrno(errno));
    if (std::size_t(len) >= target.size()) return failed(DosError::AccessDenied);
    target[std::size_t(len)] = 0;
    std::string tmpName;
    int rc = -1;
    for (int tries = 0; tries < 8 && rc != 0; ++tries) {
        tmpName = ".tvncopy." + randomSuffix();
        rc = ::symlinkat(target.data(), dst.get(), tmpName.c_str());
        if (rc != 0 && errno != EEXIST) return destFailed(errno);
    }
    if (rc != 0) return failed(DosError::FileExists);
    rc = replace ? ::renameat(dst.get(), tmpName.c_str(), dst.get(), finalName.c_str())
                 : ::renameat2(dst.get(), tmpName.c_str(), dst.get(), finalName.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && !replace && errno == EINVAL) {
        struct stat there;
        rc = ::fstatat(dst.get(), finalName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0
                 ? (errno = EEXIST, -1)
                 : ::renameat(dst.get(), tmpName.c_str(), dst.get(), finalName.c_str());
    }
    if (rc != 0) {
        const int err = errno;
        ::unlinkat(dst.get(), tmpName.c_str(), 0);
        return err == EEXIST ? failed(DosError::FileExists) : destFailed(err);
    }
    ::fsync(dst.get());
    wrote(finalName);
    if (::unlinkat(srcDir, name.c_str(), 0) != 0) return {Outcome::SourceKept, dosErrorFromErrno(errno)};
    ::fsync(srcDir);
    return {};
}

// Where `name` goes: its own name when the destination has no such entry, else (asked first)
// the entry it replaces. A result when the file ends here: one file under two names, the
// question answered No, a directory or a read-only file in the way (kept, as DOS kept it).
std::optional<FileResult> TransferRun::State::chooseTarget(std::string_view name, bool sameFile,
                                                           const AskOverwrite& ask,
                                                           std::string* finalName, bool* replace) {
    auto target = lookup(name);
    if (!target) return std::nullopt;
    if (isWritten(*target)) return FileResult{Outcome::WrittenThisRun, DosError::FileExists};
    if (sameFile) return FileResult{Outcome::SameFile, DosError::None};
    if (!ask(dosJoin(dstDos, *target))) return FileResult{Outcome::Declined, DosError::None};
    struct stat t;
    if (::fstatat(dst.get(), target->c_str(), &t, AT_SYMLINK_NOFOLLOW) != 0) {
        forget(*target);   // gone meanwhile: the file takes its own name
        return std::nullopt;
    }
    if (S_ISDIR(t.st_mode) || (S_ISREG(t.st_mode) && !(t.st_mode & S_IWUSR)))
        return failed(DosError::AccessDenied);
    *finalName = *target;
    *replace = true;
    return std::nullopt;
}

FileResult TransferRun::copy(std::string_view name, const Progress& progress,
                             const AskOverwrite& ask) {
    const std::string n(name);
    Fd in(::openat(s_->src.get(), n.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!in.ok()) return failed(dosErrorFromErrno(errno));
    struct stat st;
    if (::fstat(in.get(), &st) != 0) return failed(dosErrorFromErrno(errno));
    if (!S_ISREG(st.st_mode)) return failed(DosError::AccessDenied);

    std::string finalName = n;
    bool replace = false;
    if (auto end = s_->chooseTarget(name, targetIsSameFile(name), ask, &finalName, &replace)) return *end;
    return s_->writeBeside(in.get(), st, finalName, replace, false, progress);
}

FileResult TransferRun::move(std::string_view name, const Progress& progress,
                             const AskOverwrite& ask) {
    const std::string n(name);
    struct stat l;
    if (::fstatat(s_->src.get(), n.c_str(), &l, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(dosErrorFromErrno(errno));
    std::string finalName = n;
    bool replace = false;
    if (auto end = s_->chooseTarget(name, targetIsSameFile(name), ask, &finalName, &replace)) return *end;
    if (!s_->dstWritable) return {Outcome::RunEnded, DosError::WriteProtected};
    // One rename, replacing the old target in the same step; across drive letters too.
    int rc = ::renameat2(s_->src.get(), n.c_str(), s_->dst.get(), finalName.c_str(),
                         replace ? 0 : RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL && !replace) {
        struct stat there;
        rc = ::fstatat(s_->dst.get(), finalName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0
                 ? (errno = EEXIST, -1)
                 : ::renameat(s_->src.get(), n.c_str(), s_->dst.get(), finalName.c_str());
    }
    if (rc == 0) {
        s_->wrote(finalName);
        if (progress && S_ISREG(l.st_mode)) progress(l.st_size, l.st_size);
        return {};
    }
    if (errno == EEXIST) return failed(DosError::FileExists);
    if (errno != EXDEV) return destFailed(errno);

    // Another file system: a link is made anew there, as the same link; a file is copied,
    // flushed, and then the source deleted.
    if (S_ISLNK(l.st_mode)) return s_->moveLink(s_->src.get(), n, finalName, replace);
    if (!S_ISREG(l.st_mode)) return failed(DosError::NotSameDevice);
    Fd in(::openat(s_->src.get(), n.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.ok()) return failed(dosErrorFromErrno(errno));
    struct stat st;
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return failed(DosError::AccessDenied);
    FileResult r = s_->writeBeside(in.get(), st, finalName, replace, true, progress);
    if (r.outcome != Outcome::Done) return r;
    in.reset();
    // DOS never deleted a read-only file: the copy stays, and so does the source.
    if (!(st.st_mode & S_IWUSR)) return {Outcome::SourceKept, DosError::AccessDenied};
    if (::unlinkat(s_->src.get(), n.c_str(), 0) != 0) return {Outcome::SourceKept, dosErrorFromErrno(errno)};
    ::fsync(s_->src.get());
    return {};
}

}  // namespace plat
