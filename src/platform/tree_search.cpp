#include "tree_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "dospath.h"
#include "fileops.h"

namespace plat {

namespace {

// Directories deeper than this give their descriptor back once read, so that a deep tree
// cannot use up the process's descriptors; their subdirectories are opened by path instead.
constexpr std::size_t kOpenLevels = 128;
constexpr int kReadyCheckEvery = 32;

std::string lowerAscii(const std::string& s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The order of the directory and file lists: case-insensitive, then as stored.
void sortAsListed(std::vector<std::string>* names) {
    if (names->size() < 2) return;
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names->size());
    for (std::string& n : *names) keyed.emplace_back(lowerAscii(n), std::move(n));
    std::sort(keyed.begin(), keyed.end());
    names->clear();
    for (auto& k : keyed) names->push_back(std::move(k.second));
}

std::string trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

bool isNotReady(int err) { return dosErrorFromErrno(err) == DosError::NotReady; }

}  // namespace

std::vector<std::string> splitPatterns(std::string_view patterns) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from <= patterns.size()) {
        std::size_t to = patterns.find(';', from);
        if (to == std::string_view::npos) to = patterns.size();
        std::string p = trimmed(patterns.substr(from, to - from));
        if (!p.empty()) out.push_back(std::move(p));
        from = to + 1;
    }
    if (out.empty()) out.push_back("*.*");
    return out;
}

struct TreeSearch::Frame {
    DIR* dir = nullptr;                 // kept while subdirectories are still to be opened
    std::string dosPath;
    std::string hostPath;
    std::vector<std::string> subdirs;   // list order; the last one is taken first
    std::vector<std::string> files;
    ~Frame() {
        if (dir) ::closedir(dir);
    }
    int fd() const { return dir ? ::dirfd(dir) : -1; }
};

TreeSearch::TreeSearch(std::string_view startDir, std::string_view patterns)
    : patterns_(splitPatterns(patterns)), start_(startDir) {}

TreeSearch::~TreeSearch() = default;

bool TreeSearch::matches(const char* name) const {
    for (const std::string& p : patterns_)
        if (dosWildcardMatch(p, name)) return true;
    return false;
}

bool TreeSearch::hiddenOrSystem(int dirFd, const std::string& dirHostPath, const char* name) const {
    const Attr a = keptAttributesAt(dirFd, dirHostPath, name, fat_);
    return has(a, Attr::Hidden) || has(a, Attr::System);
}

void TreeSearch::noteUnreadable(const std::string& dosPath) {
    ++unreadable_;
    if (unreadableNames_.size() < kNamedUnreadable) unreadableNames_.push_back(dosPath);
}

void TreeSearch::begin() {
    DosWorld& world = DosWorld::instance();
    const std::string abs = world.absolute(start_);
    drive_ = abs[0];
    Resolved r = world.resolve(abs);
    if (!r.ok()) {
        if (r.error == DosError::NotReady || r.error == DosError::InvalidDrive) notReady_ = true;
        else noteUnreadable(abs);
        return;
    }
    enter(-1, std::string(), abs, r.host.string());
}

void TreeSearch::enter(int parentFd, const std::string& name, std::string dosPath, std::string hostPath) {
    current_ = dosPath;
    // Whether the drive is still there is asked now and then (and at the end), not for every
    // directory: the descriptors held keep the walk going where the drive map no longer leads.
    if (entered_++ % kReadyCheckEvery == 0 && !driveStillReady()) return;
    // Below a kept parent the name is opened through it and never as a link; the start (or a
    // directory below the kept levels) by its path.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (stack_.empty() ? 0 : O_NOFOLLOW);
    const int fd = parentFd >= 0 ? ::openat(parentFd, name.c_str(), flags)
                                 : ::open(hostPath.c_str(), flags);
    if (fd < 0) {
        const int err = errno;
        if (isNotReady(err) || !driveStillReady()) notReady_ = true;
        else noteUnreadable(dosPath);
        return;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !visited_.emplace(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)).second) {
        ::close(fd);   // reached before: searched once
        return;
    }
    if (st.st_dev != device_) {   // asked once per file system, not per file
        device_ = st.st_dev;
        fat_ = onFatFileSystem(fd);
    }
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        noteUnreadable(dosPath);
        return;
    }
    auto frame = std::make_unique<Frame>();
    frame->dir = d;
    frame->dosPath = std::move(dosPath);
    frame->hostPath = std::move(hostPath);
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) break;
        const char* n = e->d_name;
        // "." and "..", dot names (hidden) and names no DOS path can hold: no system call.
        if (n[0] == '.' || std::strchr(n, '\\')) continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat est;
            if (::fstatat(fd, n, &est, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(est.st_mode) ? DT_DIR : S_ISREG(est.st_mode) ? DT_REG
                 : S_ISLNK(est.st_mode) ? DT_LNK : DT_FIFO;
        }
        if (type == DT_DIR) {
            if (!hiddenOrSystem(fd, frame->hostPath, n)) frame->subdirs.emplace_back(n);
            continue;
        }
        if ((type != DT_REG && type != DT_LNK) || !matches(n)) continue;
        if (type == DT_LNK) {
            // A link counts as the file it names; a linked directory is not entered.
            struct stat target;
            if (::fstatat(fd, n, &target, 0) != 0 || !S_ISREG(target.st_mode)) continue;
        }
        if (!hiddenOrSystem(fd, frame->hostPath, n)) frame->files.emplace_back(n);
    }
    if (errno != 0) {
        if (isNotReady(errno)) notReady_ = true;
        else noteUnreadable(frame->dosPath);
        return;   // the frame goes, and with it the descriptor
    }
    sortAsListed(&frame->subdirs);
    sortAsListed(&frame->files);
    if (frame->subdirs.empty() || stack_.size() >= kOpenLevels) {
        ::closedir(frame->dir);
        frame->dir = nullptr;
    }
    stack_.push_back(std::move(frame));
}

bool TreeSearch::driveStillReady() {
    if (!DosWorld::instance().driveReady(drive_)) notReady_ = true;
    return !notReady_;
}

TreeSearch::Step TreeSearch::next(FoundDirectory* out) {
    if (!started_) {
        started_ = true;
        begin();
    }
    while (!notReady_ && !stack_.empty()) {
        Frame& top = *stack_.back();
        if (top.subdirs.empty()) {
            out->dosPath = std::move(top.dosPath);
            out->files = std::move(top.files);
            stack_.pop_back();
            return Step::Directory;
        }
        const std::string name = std::move(top.subdirs.back());
        top.subdirs.pop_back();
        enter(top.fd(), name, dosJoin(top.dosPath, name), top.hostPath + "/" + name);
        // The descriptor of a directory whose last subdirectory has been opened is done.
        if (top.subdirs.empty() && top.dir) {
            ::closedir(top.dir);
            top.dir = nullptr;
        }
    }
    if (!notReady_ && !finished_) {
        finished_ = true;
        driveStillReady();
    }
    if (notReady_) {
        stack_.clear();
        return Step::NotReady;
    }
    return Step::Done;
}

}  // namespace plat
