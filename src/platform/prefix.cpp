#include "prefix.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef TOLVANE_BIN_DIR
#define TOLVANE_BIN_DIR "/usr/lib/tolvane"
#endif
#ifndef TOLVANE_DATA_DIR
#define TOLVANE_DATA_DIR "/usr/share/tolvane"
#endif

namespace plat {

namespace {

std::string envOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

fs::path homeDirectory() {
    std::string home = envOrEmpty("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir;
    return "/";
}

// One link the prefix keeps: where it lives and what it points to.
struct LinkSpec {
    fs::path link;
    fs::path target;
};

// The stand-in programs: DOS name in drive C: (or its Windows directory) -> executable name.
struct ProgramLink {
    const char* dosName;
    const char* binName;
};
constexpr ProgramLink kDosPrograms[] = {
    {"pkzip.exe", "pkzip"},       {"pkunzip.exe", "pkunzip"}, {"pkzipfix.exe", "pkzipfix"},
    {"zip2exe.exe", "zip2exe"},   {"arj.exe", "arj"},         {"lha.exe", "lha"},
};
constexpr ProgramLink kWindowsPrograms[] = {
    {"command.com", "command"}, {"notepad.exe", "notepad"}, {"pbrush.exe", "pbrush"},
    {"mplayer.exe", "mplayer"}, {"winhelp.exe", "winhelp"},
};
constexpr const char* kShippedDataFiles[] = {"tolvan-w.rpf", "tolvan-f.rpf", "tolvane.hlp"};

bool fail(std::string* error, const std::string& what, int err) {
    if (error) *error = what + ": " + std::strerror(err);
    return false;
}

bool ensureDirectory(const fs::path& dir, mode_t mode, std::string* error) {
    if (::mkdir(dir.c_str(), mode) == 0) return true;
    if (errno != EEXIST) return fail(error, "cannot create " + dir.string(), errno);
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(error, dir.string() + " is not a directory", ENOTDIR);
    return true;
}

bool ensurePrefixRoot(const fs::path& root, std::string* error) {
    std::error_code ec;
    if (root.has_parent_path()) fs::create_directories(root.parent_path(), ec);
    return ensureDirectory(root, 0700, error);
}

// Creates the link when nothing is there. A dangling link that points at a file of the same
// name (ours, left behind by a build that moved) is repaired; anything else is the user's and
// stays as it is.
bool ensureLink(const LinkSpec& spec, std::string* error) {
    struct stat st;
    if (::lstat(spec.link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) return true;
        std::error_code ec;
        fs::path old = fs::read_symlink(spec.link, ec);
        if (ec || old == spec.target) return true;
        bool dangling = !fs::exists(spec.link, ec);
        if (!dangling || old.filename() != spec.target.filename()) return true;
        ::unlink(spec.link.c_str());
    }
    if (::symlink(spec.target.c_str(), spec.link.c_str()) != 0 && errno != EEXIST)
        return fail(error, "cannot create link " + spec.link.string(), errno);
    return true;
}

std::string displayDescription() {
    if (!envOrEmpty("WAYLAND_DISPLAY").empty()) return "Linux desktop display (Wayland)";
    if (!envOrEmpty("DISPLAY").empty()) return "Linux desktop display (X11)";
    return "Linux desktop display";
}

// Writes a file that is not there yet. The text goes into a file beside it that is renamed into
// place once complete, so a full disk never leaves a truncated file that a later start would
// take for finished.
bool writeNewFile(const fs::path& path, const std::string& content, std::string* error) {
    if (fs::exists(fs::symlink_status(path))) return true;
    const fs::path part = path.string() + ".new";
    ::unlink(part.c_str());
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fail(error, "cannot write " + path.string(), errno);
    std::size_t done = 0;
    int err = 0;
    while (done < content.size() && err == 0) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) err = n < 0 ? errno : EIO;
        else done += std::size_t(n);
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(part.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(part.c_str());
        return fail(error, "cannot write " + path.string(), err);
    }
    return true;
}

bool ensureSystemIni(std::string* error) {
    std::string text =
        "; System settings of the Tolvane DOS world.\r\n"
        "[boot]\r\n"
        "display.drv=qtdisp.drv\r\n"
        "\r\n"
        "[boot.description]\r\n"
        "display.drv=" + displayDescription() + "\r\n";
    return writeNewFile(windowsDirHost() / "System.ini", text, error);
}

// The Windows directory's tvndexin.pif starts as a copy of the windowed settings.
bool ensurePif(std::string* error) {
    fs::path pif = windowsDirHost() / "tvndexin.pif";
    if (fs::exists(fs::symlink_status(pif))) return true;
    std::ifstream in(dataDir() / "tolvan-w.rpf", std::ios::binary);
    std::string content = "window=terminal\nclose=yes\n";
    if (in) content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return writeNewFile(pif, content, error);
}

constexpr const char* kLayoutMarkerText =
    "Tolvane finished laying out this prefix. While this file is missing, the next start\n"
    "completes the layout, drives A:, B:, D: and Z: included.\n";

// Whether an earlier start finished the layout. A prefix laid out before the marker existed
// shows it by its tvndexin.pif, the file that was written last then.
bool layoutComplete() {
    return fs::exists(fs::symlink_status(layoutMarker())) ||
           fs::exists(fs::symlink_status(windowsDirHost() / "tvndexin.pif"));
}

}  // namespace

fs::path prefixRoot() {
    std::string p = envOrEmpty("TOLVANE_PREFIX");
    if (!p.empty()) return p;
    std::string xdg = envOrEmpty("XDG_DATA_HOME");
    if (!xdg.empty()) return fs::path(xdg) / "tolvane";
    return homeDirectory() / ".local" / "share" / "tolvane";
}

void setPrefixRoot(const fs::path& root) { ::setenv("TOLVANE_PREFIX", root.c_str(), 1); }

namespace {

// The directory of the running program, its links resolved (bin/tolvane is a link into
// lib/tolvane once installed).
fs::path ownDirectory() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

}  // namespace

fs::path binDir() {
    std::string b = envOrEmpty("TOLVANE_BINDIR");
    if (!b.empty()) return fs::path(b);
    // Installed, the programs lie side by side wherever the tree was put (lib/tolvane); so do
    // they in the build.
    std::error_code ec;
    const fs::path own = ownDirectory();
    if (!own.empty() && fs::exists(own / "tvndexin", ec)) return own;
    return fs::path(TOLVANE_BIN_DIR);
}

fs::path dataDir() {
    std::string d = envOrEmpty("TOLVANE_DATADIR");
    if (!d.empty()) return fs::path(d);
    // Installed: <tree>/lib/tolvane/tolvane finds its data in <tree>/share/tolvane.
    std::error_code ec;
    const fs::path own = ownDirectory();
    const fs::path installed = (own / ".." / ".." / "share" / "tolvane").lexically_normal();
    if (!own.empty() && fs::exists(installed / "tolvane.hlp", ec)) return installed;
    return fs::path(TOLVANE_DATA_DIR);
}

fs::path dosDevicesDir() { return prefixRoot() / "dosdevices"; }
fs::path prefixLockFile() { return prefixRoot() / "tolvane.lock"; }
fs::path layoutMarker() { return prefixRoot() / "layout-complete"; }
fs::path windowsDirHost() { return prefixRoot() / "drive_c" / "windows"; }
fs::path programDirHost() { return prefixRoot() / "drive_c" / "tolvane"; }

std::string windowsDirectoryDos() { return "c:\\windows"; }
std::string programDirectoryDos() { return "c:\\tolvane"; }

bool ensurePrefix(std::string* error) {
    const fs::path root = prefixRoot();
    std::error_code ec;
    if (!ensurePrefixRoot(root, error)) return false;

    if (!ensureDirectory(dosDevicesDir(), 0777, error)) return false;
    for (const char* d : {"drive_a", "drive_b", "drive_c"})
        if (!ensureDirectory(root / d, 0777, error)) return false;
    if (!ensureDirectory(windowsDirHost(), 0777, error)) return false;
    if (!ensureDirectory(programDirHost(), 0777, error)) return false;

    // Drive C: is always repaired; the other drives belong to the first layout only, so that a
    // drive the user removed (by deleting its link) stays removed once the layout is complete.
    // A first layout that stopped half-way (a full disk) is completed with them.
    std::vector<LinkSpec> links = {{dosDevicesDir() / "c:", "../drive_c"}};
    if (!layoutComplete()) {
        links.push_back({dosDevicesDir() / "a:", "../drive_a"});
        links.push_back({dosDevicesDir() / "b:", "../drive_b"});
        links.push_back({dosDevicesDir() / "d:", homeDirectory()});
        links.push_back({dosDevicesDir() / "z:", "/"});
    }
    links.push_back({programDirHost() / "tvndexin.exe", binDir() / "tvndexin"});
    for (const auto& p : kDosPrograms)
        links.push_back({root / "drive_c" / p.dosName, binDir() / p.binName});
    for (const auto& p : kWindowsPrograms)
        links.push_back({windowsDirHost() / p.dosName, binDir() / p.binName});
    for (const char* f : kShippedDataFiles)
        if (fs::exists(dataDir() / f, ec))
            links.push_back({programDirHost() / f, fs::absolute(dataDir() / f, ec)});

    for (const auto& l : links)
        if (!ensureLink(l, error)) return false;
    if (!ensureSystemIni(error) || !ensurePif(error)) return false;
    // Last: from here on the layout counts as complete.
    return writeNewFile(layoutMarker(), kLayoutMarkerText, error);
}

PrefixLock lockPrefix(std::string* error) {
    // Kept open for the whole run; the kernel drops the lock when the process ends. (A process
    // that moves to another prefix, as the tests do, gives up the lock of the one before.)
    static int held = -1;
    static fs::path heldRoot;
    const fs::path root = prefixRoot();
    if (held >= 0 && root == heldRoot) return PrefixLock::Held;
    if (!ensurePrefixRoot(root, error)) return PrefixLock::Failed;
    const fs::path file = prefixLockFile();
    // Close-on-exec: the DOS jobs, viewers and help windows started from here (which may outlive
    // the program) must not keep the prefix locked.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail(error, "cannot open " + file.string(), errno);
        return PrefixLock::Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return PrefixLock::TakenByAnother;
        fail(error, "cannot lock " + file.string(), err);
        return PrefixLock::Failed;
    }
    if (held >= 0) ::close(held);
    held = fd;
    heldRoot = root;
    return PrefixLock::Held;
}

}  // namespace plat
