/*
 * Test helpers that run a program and capture its result, make directories that are small or
 * refuse writes, and produce file contents. runDos takes its environment and working directory
 * from the shared DosWorld, so a test must set up that world before the call. The two directory
 * classes tie a mount or a mode change to an object's lifetime, so the object must outlive the
 * runs that depend on it. The generators depend only on their arguments, so a failing case can be
 * repeated with the same seed.
 */
#include "e2e_support.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "platform/dospath.h"
#include "platform/prefix.h"

namespace dosprogs_test {

DosRun runDos(const std::string& program, const std::string& tail, const std::string& stdinText,
              int timeoutSeconds) {
    dosprogs::ToolCall c;
    c.program = (plat::binDir() / program).string();
    plat::DosWorld& w = plat::DosWorld::instance();
    c.setEnv = w.exportEnvironment();
    c.setEnv.push_back("TOLVANE_CMDLINE=" + tail);
    c.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    c.cwd = w.currentHostDirectory().string();
    c.input = stdinText.empty() ? dosprogs::ToolCall::Input::Null : dosprogs::ToolCall::Input::Text;
    c.inputText = stdinText;
    c.output = dosprogs::ToolCall::Output::Capture;
    c.stderrToOutput = true;
    c.newSession = true;
    c.timeoutSeconds = timeoutSeconds;
    dosprogs::ToolResult r = dosprogs::runTool(c);
    DosRun d;
    // An ended-by-signal or otherwise abnormal run gives -1, so it cannot pass for errorlevel 0.
    d.code = r.exited ? r.code : -1;
    d.signal = r.signal;
    d.timedOut = r.timedOut;
    d.output = r.output;
    return d;
}

SmallDisk::SmallDisk(const std::filesystem::path& dir, const std::string& options) : dir_(dir) {
    std::filesystem::create_directories(dir);
    unsigned long flags = 0;
    std::string rest = options;
    // mount(2) takes read-only as a flag, not in the tmpfs data string: "ro,size=1m" becomes
    // MS_RDONLY with "size=1m". Only a leading "ro," is recognised.
    if (rest.rfind("ro,", 0) == 0) {
        flags |= MS_RDONLY;
        rest.erase(0, 3);
    }
    mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", flags, rest.c_str()) == 0;
    if (!mounted_) error_ = std::strerror(errno);
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH lets the unmount succeed even while something still has a file open there.
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
}

WriteProtectedDir::WriteProtectedDir(const std::filesystem::path& dir) : dir_(dir) {
    std::filesystem::create_directories(dir);
    mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", MS_RDONLY, "size=1m") == 0;
    if (mounted_) return;
    error_ = std::string("cannot mount a read-only tmpfs: ") + std::strerror(errno);
    // Mode bits do not stop root, so the chmod fallback is skipped and ok() stays false.
    if (::geteuid() == 0) {
        error_ += " (and root writes into a directory of mode 0555)";
        return;
    }
    locked_ = ::chmod(dir.c_str(), 0555) == 0;
    if (!locked_) error_ += std::string(", chmod 0555: ") + std::strerror(errno);
}

WriteProtectedDir::~WriteProtectedDir() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    if (locked_) ::chmod(dir_.c_str(), 0755);
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    // A file that cannot be opened reads as an empty string.
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::filesystem::path& p, const std::string& content) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = char(gen() & 0xFF);
    return s;
}

std::string programSources(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> sources;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root / "src"))
        if (e.is_regular_file() && (e.path().extension() == ".cpp" || e.path().extension() == ".h"))
            sources.push_back(e.path());
    // Directory iteration order is unspecified; sorting keeps the joined text the same from run to
    // run.
    std::sort(sources.begin(), sources.end());
    std::string text;
    for (const auto& p : sources) text += readFile(p);
    return text;
}

std::string documentText(std::size_t n, unsigned seed) {
    static const char* words[] = {"backup ", "archive ", "disk ", "letter\r\n", "report ", "data "};
    std::string s;
    unsigned x = seed * 2654435761u + 1;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += words[(x >> 16) % 6];
        // Words average under 7 bytes, so 64 noise bytes come roughly every 650 bytes of text.
        if ((x >> 8) % 97 == 0) s += randomBytes(64, x);
    }
    // The last word or noise block may overshoot n; cut to the exact size.
    s.resize(n);
    return s;
}

}  // namespace dosprogs_test
