#include "fileops.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "casefold.h"
#include "dospath.h"

// How the DOS attributes are kept:
// - read-only is the owner's write permission bit (clear = read-only);
// - on a FAT file system (statfs: MSDOS_SUPER_MAGIC) the kernel's FAT attribute ioctls give and
//   take the real attribute byte;
// - elsewhere hidden (0x02), system (0x04) and archive (0x20) live in the extended attribute
//   user.DOSATTRIB as Samba keeps it. We write the plain text form "0x%x" (no NUL), as older Samba
//   versions do. We read that form and the newer Samba form, whose value also begins with that
//   text followed by a NUL and a binary block (the block is ignored);
// - a name beginning with "." is always hidden.

namespace plat {

namespace {

constexpr const char* kDosAttribXattr = "user.DOSATTRIB";
constexpr std::uint8_t kKeptInXattr = 0x02 | 0x04 | 0x20;

Resolved resolvePath(std::string_view dosPath) { return DosWorld::instance().resolve(dosPath); }

bool onFat(const fs::path& host) {
    struct statfs sfs;
    return ::statfs(host.c_str(), &sfs) == 0 && sfs.f_type == MSDOS_SUPER_MAGIC;
}

bool fatGet(const fs::path& host, std::uint32_t* attrs) {
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, attrs) == 0;
    ::close(fd);
    return ok;
}

int fatSet(const fs::path& host, std::uint32_t attrs) {
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = ::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attrs) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

// Parses the leading "0x<hex>" text of a DOSATTRIB value.
bool parseDosAttrib(const char* data, std::size_t len, std::uint32_t* out) {
    std::string text(data, strnlen(data, len));
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str() + 2, &end, 16);
    if (end == text.c_str() + 2) return false;
    *out = std::uint32_t(v);
    return true;
}

std::uint8_t xattrBits(const char* host) {
    char buf[256];
    ssize_t n = ::getxattr(host, kDosAttribXattr, buf, sizeof buf);
    std::uint32_t v = 0;
    if (n > 0 && parseDosAttrib(buf, std::size_t(n), &v)) return std::uint8_t(v & kKeptInXattr);
    return 0;
}
std::uint8_t xattrBits(const fs::path& host) { return xattrBits(host.c_str()); }

Attr hostAttributes(const fs::path& host, const struct stat& st) {
    std::uint8_t bits = 0;
    std::uint32_t fat = 0;
    if (onFat(host) && fatGet(host, &fat)) {
        bits = std::uint8_t(fat & 0x27);
    } else {
        bits = xattrBits(host);
        if (!(st.st_mode & S_IWUSR)) bits |= 0x01;
    }
    if (S_ISDIR(st.st_mode)) bits |= 0x10;
    std::string name = host.filename().string();
    if (!name.empty() && name[0] == '.') bits |= 0x02;
    return Attr(bits);
}

DosError missingError(const Resolved& r) { return r.error; }

DosError setXattrBits(const fs::path& host, std::uint8_t bits) {
    char text[16];
    int len = std::snprintf(text, sizeof text, "0x%x", unsigned(bits));
    if (::setxattr(host.c_str(), kDosAttribXattr, text, std::size_t(len), 0) == 0)
        return DosError::None;
    int err = errno;
    if (bits == 0 && xattrBits(host) == 0) return DosError::None;  // nothing to keep
    if (err == ENOTSUP || err == EPERM) return DosError::NotSupported;
    return dosErrorFromErrno(err);
}

}  // namespace

DosError getAttributes(std::string_view dosPath, Attr* out) {
    Resolved r = resolvePath(dosPath);
    if (!r.ok()) return missingError(r);
    struct stat st;
    if (::stat(r.host.c_str(), &st) != 0) return dosErrorFromErrno(errno);
    *out = hostAttributes(r.host, st);
    return DosError::None;
}

std::optional<FileIdentity> fileIdentityOf(std::string_view dosPath) {
    Resolved r = resolvePath(dosPath);
    struct stat st;
    if (!r.ok() || ::stat(r.host.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

namespace {

constexpr const char* kWriteBitsXattr = "user.tolvane.writebits";

// The raw value of an extended attribute, or nothing when there is none.
std::optional<std::string> rawXattr(const char* host, const char* name) {
    char buf[256];
    const ssize_t n = ::getxattr(host, name, buf, sizeof buf);
    if (n < 0) return std::nullopt;
    return std::string(buf, std::size_t(n));
}

void restoreXattr(const char* host, const char* name, const std::optional<std::string>& value) {
    if (value) ::setxattr(host, name, value->data(), value->size(), 0);
    else ::removexattr(host, name);
}

// The write bits that setting read-only took, as noted then; the owner's alone when none were.
mode_t takenWriteBits(const char* host) {
    const std::optional<std::string> v = rawXattr(host, kWriteBitsXattr);
    if (!v || v->empty() || v->size() > 4) return S_IWUSR;
    mode_t bits = 0;
    for (char c : *v) {
        if (c < '0' || c > '7') return S_IWUSR;
        bits = mode_t(bits * 8 + mode_t(c - '0'));
    }
    bits &= 0222;
    return bits ? bits : S_IWUSR;
}

}  // namespace

DosError setAttributes(std::string_view dosPath, Attr attrs, const std::optional<FileIdentity>& onlyFile) {
    Resolved r = resolvePath(dosPath);
    if (!r.ok()) return missingError(r);
    struct stat st;
    if (::stat(r.host.c_str(), &st) != 0) return dosErrorFromErrno(errno);
    if (onlyFile && !(*onlyFile == FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}))
        return DosError::FileNotFound;
    const std::uint8_t want = std::uint8_t(attrs) & 0x27;

    std::uint32_t fat = 0;
    if (onFat(r.host) && fatGet(r.host, &fat)) {
        std::uint32_t next = (fat & ~std::uint32_t(0x27)) | want;
        if (next == fat) return DosError::None;
        int err = fatSet(r.host, next);
        return err ? dosErrorFromErrno(err) : DosError::None;
    }

    const char* host = r.host.c_str();
    const mode_t mode = st.st_mode & 07777;
    const bool isReadOnly = !(mode & S_IWUSR);
    const bool wantReadOnly = want & 0x01;
    const bool xattrChange = xattrBits(r.host) != (want & kKeptInXattr);
    const std::optional<std::string> oldDosAttrib = rawXattr(host, kDosAttribXattr);
    const std::optional<std::string> oldWriteBits = rawXattr(host, kWriteBitsXattr);
    // Everything back as it was: a refused step leaves no part of the change behind.
    auto undo = [&](DosError e) {
        if (xattrChange) restoreXattr(host, kDosAttribXattr, oldDosAttrib);
        restoreXattr(host, kWriteBitsXattr, oldWriteBits);
        ::chmod(host, mode);
        return e;
    };

    // The extended attribute needs the write permission: lifted for the change if need be.
    if (xattrChange && isReadOnly && ::chmod(host, mode | S_IWUSR) != 0) return dosErrorFromErrno(errno);
    if (xattrChange)
        if (DosError e = setXattrBits(r.host, want & kKeptInXattr); e != DosError::None) return undo(e);

    mode_t final = mode;
    if (wantReadOnly && !isReadOnly) {
        // Take every write bit, and note which; where that cannot be noted, only the owner's.
        mode_t taken = mode & 0222;
        char text[8];
        const int len = std::snprintf(text, sizeof text, "%o", unsigned(taken));
        if (taken != S_IWUSR && ::setxattr(host, kWriteBitsXattr, text, std::size_t(len), 0) != 0) taken = S_IWUSR;
        if (taken == S_IWUSR) ::removexattr(host, kWriteBitsXattr);   // no note of another file
        final = mode & ~taken;
    } else if (!wantReadOnly && isReadOnly) {
        final = mode | takenWriteBits(host);
    }
    if (::chmod(host, final) != 0) return undo(dosErrorFromErrno(errno));
    // The note goes once the bits are back (removing it needs the write permission).
    if (!wantReadOnly && isReadOnly) ::removexattr(host, kWriteBitsXattr);
    return DosError::None;
}

namespace {

// getxattrat (Linux 6.13): the attribute of an entry below a directory descriptor, without
// walking the whole path again. Older kernels say ENOSYS once and the path is used from then on.
// Its number is 464 where the system calls share one table (x86-64, ARM64, RISC-V); elsewhere
// only the C library's headers can tell it.
#if !defined(__NR_getxattrat) && (defined(__x86_64__) || defined(__aarch64__) || defined(__riscv))
#define __NR_getxattrat 464
#endif
#ifdef __NR_getxattrat
struct XattrArgs {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};
#endif

ssize_t getxattrBelow(int dirFd, const std::string& dirHostPath, const char* name, char* buf, std::size_t size) {
#ifdef __NR_getxattrat
    static std::atomic<bool> below{true};
    if (below.load(std::memory_order_relaxed)) {
        XattrArgs args{std::uint64_t(reinterpret_cast<std::uintptr_t>(buf)), std::uint32_t(size), 0};
        const long n = ::syscall(__NR_getxattrat, dirFd, name, 0, kDosAttribXattr, &args, sizeof args);
        if (n >= 0 || (errno != ENOSYS && errno != EINVAL && errno != EPERM)) return ssize_t(n);
        below.store(false, std::memory_order_relaxed);
    }
#else
    (void)dirFd;
#endif
    return ::getxattr((dirHostPath + "/" + name).c_str(), kDosAttribXattr, buf, size);
}

}  // namespace

Attr keptAttributesAt(int dirFd, const std::string& dirHostPath, const char* name, bool fat) {
    std::uint32_t fatBits = 0;
    if (fat && fatGet(dirHostPath + "/" + name, &fatBits)) return Attr(std::uint8_t(fatBits & kKeptInXattr));
    char buf[256];
    const ssize_t n = getxattrBelow(dirFd, dirHostPath, name, buf, sizeof buf);
    std::uint32_t v = 0;
    if (n > 0 && parseDosAttrib(buf, std::size_t(n), &v)) return Attr(std::uint8_t(v & kKeptInXattr));
    return Attr::None;
}

bool onFatFileSystem(int fd) {
    struct statfs sfs;
    return ::fstatfs(fd, &sfs) == 0 && sfs.f_type == MSDOS_SUPER_MAGIC;
}

bool fileExists(std::string_view dosPath) {
    Resolved r = resolvePath(dosPath);
    struct stat st;
    return r.ok() && ::stat(r.host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directoryExists(std::string_view dosPath) {
    Resolved r = resolvePath(dosPath);
    struct stat st;
    return r.ok() && ::stat(r.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t fileLength(std::string_view dosPath) {
    Resolved r = resolvePath(dosPath);
    struct stat st;
    if (!r.ok() || ::stat(r.host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return std::int64_t(st.st_size);
}

namespace {

// Copies the bytes of `in` into `out`; an errno value or 0.
int copyBytes(int in, int out) {
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf + done, std::size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += w;
        }
    }
}

}  // namespace

DosError copyFile(std::string_view from, std::string_view to) {
    Resolved src = resolvePath(from);
    if (!src.ok()) return src.error;
    Resolved dst = resolvePath(to);
    if (!dst.ok() && dst.error != DosError::FileNotFound) return dst.error;

    struct stat sst;
    if (::stat(src.host.c_str(), &sst) != 0) return dosErrorFromErrno(errno);
    if (S_ISDIR(sst.st_mode)) return DosError::AccessDenied;

    fs::path target = dst.host;
    struct stat dstSt;
    if (dst.ok() && ::stat(target.c_str(), &dstSt) == 0) {
        if (S_ISDIR(dstSt.st_mode)) return DosError::AccessDenied;
        if (dstSt.st_dev == sst.st_dev && dstSt.st_ino == sst.st_ino) return DosError::AccessDenied;
        if (::access(target.c_str(), W_OK) != 0) return DosError::AccessDenied;
        std::error_code ec;
        fs::path real = fs::canonical(target, ec);  // write through a link, not over it
        if (!ec) target = real;
    }

    int in = ::open(src.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return dosErrorFromErrno(errno);
    // Write into a new file beside the target and put it in place at the end, so that a full
    // disk never leaves a half-written copy nor destroys the old file.
    std::string tmpl = (target.parent_path() / ".tvncopy.XXXXXX").string();
    int out = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (out < 0) {
        int err = errno;
        ::close(in);
        return dosErrorFromErrno(err);
    }
    int err = copyBytes(in, out);
    if (!err) {
        ::fchmod(out, (sst.st_mode & 0777) | S_IWUSR);
        timespec times[2] = {sst.st_atim, sst.st_mtim};
        ::futimens(out, times);
    }
    if (::close(out) != 0 && !err) err = errno;
    ::close(in);
    if (!err && ::rename(tmpl.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmpl.c_str());
        return dosErrorFromErrno(err);
    }
    return DosError::None;
}

DosError renameFile(std::string_view from, std::string_view to) {
    Resolved src = resolvePath(from);
    if (!src.ok()) return src.error;
    Resolved dst = resolvePath(to);
    fs::path target;
    if (dst.ok()) {
        // Only a change of case of the same entry is allowed onto an existing name.
        struct stat a, b;
        bool same = ::lstat(src.host.c_str(), &a) == 0 && ::lstat(dst.host.c_str(), &b) == 0 &&
                    a.st_dev == b.st_dev && a.st_ino == b.st_ino;
        if (!same) return DosError::FileExists;
        DosPath p = parseDosPath(to);
        if (p.components.empty()) return DosError::AccessDenied;
        target = dst.host.parent_path() / p.components.back();
        if (target == src.host) return DosError::None;
        if (::rename(src.host.c_str(), target.c_str()) != 0) return dosErrorFromErrno(errno);
        return DosError::None;
    }
    if (dst.error != DosError::FileNotFound) return dst.error;
    target = dst.host;
    if (::renameat2(AT_FDCWD, src.host.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return DosError::None;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {  // file system without RENAME_NOREPLACE
        struct stat st;
        if (::lstat(target.c_str(), &st) == 0) return DosError::FileExists;
        if (::rename(src.host.c_str(), target.c_str()) == 0) return DosError::None;
        err = errno;
    }
    if (err == EXDEV) {
        struct stat st;
        if (::lstat(src.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return DosError::NotSameDevice;
        std::string absFrom = DosWorld::instance().absolute(from);
        std::string absTo = DosWorld::instance().absolute(to);
        if (DosError e = copyFile(absFrom, absTo); e != DosError::None) return e;
        if (::unlink(src.host.c_str()) != 0) return dosErrorFromErrno(errno);
        return DosError::None;
    }
    return dosErrorFromErrno(err);
}

DosError deleteFile(std::string_view dosPath) {
    Resolved r = resolvePath(dosPath);
    if (!r.ok()) return r.error;
    struct stat st;
    if (::lstat(r.host.c_str(), &st) != 0) return dosErrorFromErrno(errno);
    if (S_ISDIR(st.st_mode)) return DosError::AccessDenied;
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) return DosError::AccessDenied;  // read-only
    if (::unlink(r.host.c_str()) != 0) return dosErrorFromErrno(errno);
    return DosError::None;
}

std::optional<std::string> readSmallFile(std::string_view dosPath, std::size_t maxBytes) {
    Resolved r = resolvePath(dosPath);
    if (!r.ok()) return std::nullopt;
    struct stat st;
    if (::stat(r.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (std::uint64_t(st.st_size) > maxBytes) return std::nullopt;
    // O_NONBLOCK: should a FIFO have taken the file's place since the look, the open does not
    // wait for a writer; the second look below refuses it.
    int fd = ::open(r.host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> content;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::string text(maxBytes + 1, '\0');
        std::size_t got = 0;
        bool failed = false;
        while (got < text.size()) {
            ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;
            got += std::size_t(n);
        }
        // A file that grew past the limit while it was read is refused as well.
        if (!failed && got <= maxBytes) {
            text.resize(got);
            content = std::move(text);
        }
    }
    ::close(fd);
    return content;
}

DosError makeDirectory(std::string_view dosPath) {
    Resolved r = resolvePath(dosPath);
    if (r.ok()) return DosError::FileExists;
    if (r.error != DosError::FileNotFound) return r.error;
    if (::mkdir(r.host.c_str(), 0777) != 0) return dosErrorFromErrno(errno);
    return DosError::None;
}

DosError removeDirectory(std::string_view dosPath) {
    DosWorld& world = DosWorld::instance();
    Resolved r = world.resolve(dosPath);
    if (!r.ok()) return r.error == DosError::FileNotFound ? DosError::PathNotFound : r.error;
    struct stat st;
    if (::lstat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DosError::PathNotFound;
    std::string abs = world.absolute(dosPath);
    if (abs.size() <= 3) return DosError::AccessDenied;               // a drive's root
    if (abs == world.currentDirectory(abs[0])) return DosError::AccessDenied;  // as DOS refuses
    if (::rmdir(r.host.c_str()) != 0) {
        int err = errno;
        if (err == ENOTEMPTY || err == EEXIST) return DosError::DirectoryNotEmpty;
        return dosErrorFromErrno(err);
    }
    return DosError::None;
}

std::int64_t freeBytes(char drive) {
    DosWorld& world = DosWorld::instance();
    char d = char(std::tolower(static_cast<unsigned char>(drive)));
    if (d < 'a' || d > 'z' || !world.driveReady(d)) return -1;
    struct statvfs sv;
    if (::statvfs(world.driveRoot(d).c_str(), &sv) != 0) return -1;
    return std::int64_t(sv.f_bavail) * std::int64_t(sv.f_frsize);
}

namespace {

struct NameAndType {
    std::string name;
    unsigned char type;   // d_type (DT_UNKNOWN when the file system does not say)
};

// The facts of one entry: one fstatat and, off FAT, one getxattr. False when the entry has
// gone between reading the directory and now.
bool describeEntry(int dfd, const std::string& dirHost, bool fat, NameAndType& raw, DirEntry* entry,
                   std::string& host) {
    const char* cname = raw.name.c_str();
    struct stat st;
    if (::fstatat(dfd, cname, &st, 0) != 0 && ::fstatat(dfd, cname, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    host.assign(dirHost).append(1, '/').append(raw.name);   // one buffer per thread
    std::uint8_t bits = 0;
    std::uint32_t fatBits = 0;
    if (fat && fatGet(host, &fatBits)) {
        bits = std::uint8_t(fatBits & 0x27);
    } else {
        bits = xattrBits(host.c_str());
        if (!(st.st_mode & S_IWUSR)) bits |= 0x01;
    }
    if (S_ISDIR(st.st_mode)) bits |= 0x10;
    if (cname[0] == '.') bits |= 0x02;
    entry->name = std::move(raw.name);
    entry->attrs = Attr(bits);
    entry->size = S_ISDIR(st.st_mode) ? 0 : std::int64_t(st.st_size);
    entry->mtime = std::int64_t(st.st_mtime);
    entry->special = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
    return true;
}

std::string lowerName(const std::string& name) {
    std::string low = name;
    for (auto& c : low) c = char(std::tolower(static_cast<unsigned char>(c)));
    return low;
}

struct Keyed {
    std::string low;     // the name in lower case
    std::size_t index;   // of its entry
};

// Above this many entries the facts are gathered by several threads: the per-entry system
// calls, not the reading of the directory, are what a large directory costs.
constexpr std::size_t kParallelFrom = 4096;

// Runs work(from, to) over [0, n) on `threads` threads (the calling one when 1).
template <class Work>
void inParallel(std::size_t n, std::size_t threads, Work work) {
    if (threads <= 1) {
        work(std::size_t(0), n);
        return;
    }
    std::vector<std::thread> pool;
    const std::size_t chunk = (n + threads - 1) / threads;
    for (std::size_t t = 0; t < threads; ++t) {
        const std::size_t from = t * chunk, to = std::min(n, from + chunk);
        if (from < to) pool.emplace_back(work, from, to);
    }
    for (std::thread& th : pool) th.join();
}

// The facts of every entry, in case-insensitive order (ties by the stored name). Each thread
// describes its share and sorts it; the sorted shares are merged.
void describeAndSort(int dfd, const std::string& dirHost, bool fat, std::vector<NameAndType>& raw,
                     std::vector<DirEntry>* out) {
    const std::size_t n = raw.size();
    std::vector<DirEntry> entries(n);
    std::vector<Keyed> keys(n);
    std::vector<char> keep(n, 0);
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = n < kParallelFrom ? 1 : std::min<std::size_t>(hw, 16);
    const std::size_t chunk = threads <= 1 ? std::max<std::size_t>(n, 1) : (n + threads - 1) / threads;
    auto less = [&entries](const Keyed& a, const Keyed& b) {
        return a.low != b.low ? a.low < b.low : entries[a.index].name < entries[b.index].name;
    };
    inParallel(n, threads, [&](std::size_t from, std::size_t to) {
        std::string host;
        for (std::size_t i = from; i < to; ++i) {
            keep[i] = describeEntry(dfd, dirHost, fat, raw[i], &entries[i], host) ? 1 : 0;
            keys[i] = {keep[i] ? lowerName(entries[i].name) : std::string(), i};
        }
        std::sort(keys.begin() + std::ptrdiff_t(from), keys.begin() + std::ptrdiff_t(to), less);
    });
    for (std::size_t width = chunk; width < n; width *= 2)
        for (std::size_t from = 0; from + width < n; from += 2 * width)
            std::inplace_merge(keys.begin() + std::ptrdiff_t(from),
                               keys.begin() + std::ptrdiff_t(from + width),
                               keys.begin() + std::ptrdiff_t(std::min(n, from + 2 * width)), less);
    out->reserve(n);
    for (const Keyed& k : keys)
        if (keep[k.index]) out->push_back(std::move(entries[k.index]));
}

}  // namespace

DosError listDirectory(std::string_view dosDir, std::vector<DirEntry>* out, ListWhat what) {
    out->clear();
    Resolved r = resolvePath(dosDir);
    if (!r.ok()) return r.error == DosError::FileNotFound ? DosError::PathNotFound : r.error;
    DIR* d = ::opendir(r.host.c_str());
    if (!d) return errno == ENOTDIR ? DosError::PathNotFound : dosErrorFromErrno(errno);
    const int dfd = ::dirfd(d);
    std::vector<NameAndType> raw;
    while (dirent* e = ::readdir(d)) {
        const char* cname = e->d_name;
        if ((cname[0] == '.' && (cname[1] == 0 || (cname[1] == '.' && cname[2] == 0))) ||
            std::strchr(cname, '\\'))
            continue;
        // The subdirectories alone: the file system's entry type tells most entries apart
        // without asking for their facts (a link or an unknown type is looked at).
        if (what == ListWhat::Subdirectories && e->d_type != DT_DIR && e->d_type != DT_LNK &&
            e->d_type != DT_UNKNOWN)
            continue;
        raw.push_back({cname, e->d_type});
    }
    describeAndSort(dfd, r.host.string(), onFat(r.host), raw, out);
    ::closedir(d);
    if (what == ListWhat::Subdirectories)
        std::erase_if(*out, [](const DirEntry& e) { return !has(e.attrs, Attr::Directory); });
    return DosError::None;
}

namespace {

// Iterative match with backtracking to the last '*', on case-folded texts.
template <class Text>
bool globFolded(const Text& p, const Text& n) {
    std::size_t pi = 0, ni = 0, star = Text::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != Text::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

bool globNoCase(std::string_view p, std::string_view n) {
    auto ascii = [](std::string_view s) {
        for (char c : s)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    };
    if (!ascii(p) || !ascii(n)) return globFolded(foldCase(p), foldCase(n));   // "?" is one letter
    // Lower-cased on the stack: a search matches every name of a tree.
    auto low = [](std::string_view s, char* buf) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            buf[i] = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
        }
        return std::string_view(buf, s.size());
    };
    char pb[256], nb[256];
    if (p.size() <= sizeof pb && n.size() <= sizeof nb) return globFolded(low(p, pb), low(n, nb));
    std::string pl(p), nl(n);
    return globFolded(low(p, pl.data()), low(n, nl.data()));
}

}  // namespace

bool dosWildcardMatch(std::string_view pattern, std::string_view name) {
    if (globNoCase(pattern, name)) return true;
    if (name.find('.') != std::string_view::npos) return false;
    // A name without an extension also matches "x.*" and "x." as DOS matches them.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return globNoCase(pattern.substr(0, pattern.size() - 2), name);
    if (!pattern.empty() && pattern.back() == '.')
        return globNoCase(pattern.substr(0, pattern.size() - 1), name);
    return false;
}

}  // namespace plat
