#include "prefix.h"

#include <pwd.h>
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

bool ensureDirectory(const fs::path& dir, mode_t mode, std::string* error, bool* created = nullptr) {
    if (created) *created = false;
    if (::mkdir(dir.c_str(), mode) == 0) {
        if (created) *created = true;
        return true;
    }
    if (errno != EEXIST) return fail(error, "cannot create " + dir.string(), errno);
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(error, dir.string() + " is not a directory", ENOTDIR);
    return true;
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

bool writeNewFile(const fs::path& path, const std::string& content, std::string* error) {
    if (fs::exists(fs::symlink_status(path))) return true;
    std::ofstream out(path, std::ios::binary);
    out << content;
    out.close();
    if (!out) return fail(error, "cannot write " + path.string(), errno ? errno : EIO);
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

}  // namespace

fs::path prefixRoot() {
    std::string p = envOrEmpty("TOLVANE_PREFIX");
    if (!p.empty()) return p;
    std::string xdg = envOrEmpty("XDG_DATA_HOME");
    if (!xdg.empty()) return fs::path(xdg) / "tolvane";
    return homeDirectory() / ".local" / "share" / "tolvane";
}

void setPrefixRoot(const fs::path& root) { ::setenv("TOLVANE_PREFIX", root.c_str(), 1); }

fs::path binDir() {
    std::string b = envOrEmpty("TOLVANE_BINDIR");
    return b.empty() ? fs::path(TOLVANE_BIN_DIR) : fs::path(b);
}

fs::path dataDir() {
    std::string d = envOrEmpty("TOLVANE_DATADIR");
    return d.empty() ? fs::path(TOLVANE_DATA_DIR) : fs::path(d);
}

fs::path dosDevicesDir() { return prefixRoot() / "dosdevices"; }
fs::path windowsDirHost() { return prefixRoot() / "drive_c" / "windows"; }
fs::path programDirHost() { return prefixRoot() / "drive_c" / "tolvane"; }

std::string windowsDirectoryDos() { return "c:\\windows"; }
std::string programDirectoryDos() { return "c:\\tolvane"; }

bool ensurePrefix(std::string* error) {
    const fs::path root = prefixRoot();
    std::error_code ec;
    if (root.has_parent_path()) fs::create_directories(root.parent_path(), ec);
    if (!ensureDirectory(root, 0700, error)) return false;

    bool newDevices = false;
    if (!ensureDirectory(dosDevicesDir(), 0777, error, &newDevices)) return false;
    for (const char* d : {"drive_a", "drive_b", "drive_c"})
        if (!ensureDirectory(root / d, 0777, error)) return false;
    if (!ensureDirectory(windowsDirHost(), 0777, error)) return false;
    if (!ensureDirectory(programDirHost(), 0777, error)) return false;

    // Drive C: is always repaired; the other drives are set up once, so that a drive the user
    // removed (by deleting its link) stays removed.
    std::vector<LinkSpec> links = {{dosDevicesDir() / "c:", "../drive_c"}};
    if (newDevices) {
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
    return ensureSystemIni(error) && ensurePif(error);
}

}  // namespace plat
