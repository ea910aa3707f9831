/*
 * Maps path text from a DOS command line to host paths and supplies the file helpers built on
 * that. toHost is the centre: the namesFile and namesDirectory tests and splitSpec go through it,
 * and it leaves DOS names to the shared DosWorld. The rest reads and writes line lists and gives a
 * caller a private directory that lives as long as its PrivateDir object.
 */
#include "dospaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/dospath.h"
#include "dosargs.h"
#include "spawn.h"

namespace dosprogs {

std::string lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values, which a plain char above 127 can have; hence the
    // cast.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool endsWithNoCase(std::string_view s, std::string_view tail) {
    // The size test must come first: with a longer tail the subtraction would wrap around and
    // substr would throw.
    return s.size() >= tail.size() && lower(s.substr(s.size() - tail.size())) == lower(tail);
}

HostPath toHost(std::string_view text) {
    HostPath hp;
    std::string t(text);
    // Text that already looks like a host path bypasses the DOS drive mapping.
    if (!t.empty() && (t[0] == '/' || t.rfind("./", 0) == 0 || t.rfind("../", 0) == 0)) {
        hp.path = fs::absolute(fs::path(t));
        std::error_code ec;
        // The path stays filled in when nothing is there, and the error tells how much is missing:
        // for /tmp/none/a.txt without /tmp/none it is PathNotFound, with that directory present
        // FileNotFound.
        if (!fs::exists(hp.path, ec))
            hp.error = fs::exists(hp.path.parent_path(), ec) ? plat::DosError::FileNotFound
                                                               : plat::DosError::PathNotFound;
        return hp;
    }
    plat::Resolved r = plat::DosWorld::instance().resolve(t);
    hp.path = r.host;
    hp.error = r.error;
    return hp;
}

bool namesFile(std::string_view dos) {
    HostPath hp = toHost(dos);
    std::error_code ec;
    return hp.exists() && fs::is_regular_file(hp.path, ec);
}

bool namesDirectory(std::string_view dos) {
    HostPath hp = toHost(dos);
    std::error_code ec;
    return hp.exists() && fs::is_directory(hp.path, ec);
}

SpecParts splitSpec(std::string_view text) {
    SpecParts sp;
    std::string t(text);
    bool host = !t.empty() && (t[0] == '/' || t.rfind("./", 0) == 0);
    char sep = host ? '/' : '\\';
    std::size_t cut = t.rfind(sep);
    std::string dir, name;
    if (cut != std::string::npos) {
        // The separator stays with the directory: "c:\x.txt" must give "c:\", the root, because
        // "c:" would mean the drive's current directory.
        dir = t.substr(0, cut + 1);
        name = t.substr(cut + 1);
    } else if (hasDrivePrefix(t)) {
        dir = t.substr(0, 2);
        name = t.substr(2);
    } else {
        name = t;
    }
    // A text that ends in its separator, or a bare "c:", selects everything in that directory.
    if (name.empty()) name = "*.*";
    sp.pattern = name;
    if (dir.empty()) {
        sp.dir.path = plat::DosWorld::instance().currentHostDirectory();
    } else if (!host && dir.size() == 2) {
        // "c:" alone: the current directory of that drive.
        plat::DosWorld& w = plat::DosWorld::instance();
        sp.dir = toHost(w.currentDirectory(char(std::tolower(static_cast<unsigned char>(dir[0])))));
    } else {
        sp.dir = toHost(dir);
    }
    return sp;
}

// Takes off at most one dash and then one "@", so "-@c:\tvn.tmp" and "@c:\tvn.tmp" both give
// "c:\tvn.tmp".
std::string listFileName(std::string_view arg) {
    std::string_view s = arg;
    if (!s.empty() && s[0] == '-') s.remove_prefix(1);
    if (!s.empty() && s[0] == '@') s.remove_prefix(1);
    return std::string(s);
}

bool readLines(const fs::path& file, std::vector<std::string>* lines) {
    // Read whole before any line is taken: a read error (a directory, an I/O error) is a
    // failure, never a shorter list.
    int fd;
    do fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close may change errno, so the read's own error is put back for the caller.
            int e = errno;
            ::close(fd);
            errno = e;
            return false;
        }
        if (n == 0) break;
        text.append(buf, std::size_t(n));
    }
    ::close(fd);
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t nl = text.find('\n', from);
        // A last line without a line end still counts, while empty lines are dropped: "a\r\n\r\nb"
        // appends "a" and "b".
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(from, nl - from);
        from = nl + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (!line.empty()) lines->push_back(line);
    }
    return true;
}

bool writeLinesCrLf(const fs::path& file, const std::vector<std::string>& lines) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const auto& l : lines) out << l << "\r\n";
    // Buffered text may fail only when it is written out, so the flush has to come before the
    // stream's state is returned.
    out.flush();
    return bool(out);
}

PrivateDir::PrivateDir(const fs::path& parent, const std::string& stem) {
    fs::path base = parent;
    if (base.empty()) {
        const char* t = std::getenv("TMPDIR");
        base = (t && *t) ? fs::path(t) : fs::path("/tmp");
    }
    // mkdtemp replaces the X's in place, so the template must be a writable string; the directory
    // it creates is open to its owner only.
    std::string tmpl = (base / ("." + stem + "-XXXXXX")).string();
    if (char* p = ::mkdtemp(tmpl.data())) {
        path_ = p;
        // The cleanup action holds its own copy of the path and so does not depend on this object.
        fs::path keep = path_;
        cleanupId_ = addCleanup([keep] {
            std::error_code ec;
            fs::remove_all(keep, ec);
        });
    } else {
        // path_ stays empty, which makes the destructor do nothing.
        errno_ = errno;
    }
}

PrivateDir::~PrivateDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // Make every directory writable again, so that remove_all can empty it.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // Links are skipped because permissions would follow them and change a directory outside
        // this tree. The mode is set before the iterator steps on, so that it can then enter the
        // directory.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
    // Unregistered last, so that the cleanup stays in place until the removal has been tried.
    removeCleanup(cleanupId_);
}

// A rename works only within one file system. A path that cannot be examined also gives false.
bool sameFileSystem(const fs::path& a, const fs::path& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev;
}

}  // namespace dosprogs
