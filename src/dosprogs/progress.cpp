/*
 * Keeps a progress line on the terminal's last row from a background thread while the job goes on
 * in its own. The constructor decides whether a line is possible and starts the thread, which
 * samples the caller's byte counter, turns it into text and draws it until the destructor sets the
 * stop flag and joins. The mutex and condition variable carry that stop signal; the shown flag and
 * row count are atomic because the cleanup callback reads them without the mutex. The byte
 * counters read from /proc are running totals, so the thread subtracts the value it saw at its
 * start.
 */
#include "progress.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "spawn.h"

namespace dosprogs {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFirstShown = std::chrono::milliseconds(1000);
constexpr auto kEvery = std::chrono::milliseconds(250);

std::string sizeText(std::int64_t b) {
    char buf[32];
    if (b < 1024 * 1024) std::snprintf(buf, sizeof buf, "%.1f KB", double(b) / 1024.0);
    else if (b < std::int64_t(1024) * 1024 * 1024) std::snprintf(buf, sizeof buf, "%.1f MB", double(b) / 1048576.0);
    else std::snprintf(buf, sizeof buf, "%.2f GB", double(b) / 1073741824.0);
    return buf;
}

// Goes on after a short write or a signal; on any other failure the rest of the text is dropped,
// so a lost terminal does not stop the job.
void writeTerm(int fd, const std::string& s) {
    std::size_t at = 0;
    while (at < s.size()) {
        ssize_t n = ::write(fd, s.data() + at, s.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += std::size_t(n);
    }
}

// Lines there read like "rchar: 5120", so the field is passed with its colon. A process that has
// ended or cannot be read counts as 0.
std::int64_t ioField(const std::string& pid, const char* field) {
    std::ifstream in("/proc/" + pid + "/io");
    std::string key;
    std::int64_t value = 0;
    while (in >> key >> value)
        if (key == field) return value;
    return 0;
}

// The kernel lists children under the thread that started them, so the lists of all threads are
// summed. A child that ends takes its bytes out of the sum.
std::int64_t childrenField(const char* field) {
    std::int64_t sum = 0;
    DIR* d = ::opendir("/proc/self/task");
    if (!d) return 0;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/children");
        std::string pid;
        while (in >> pid) sum += ioField(pid, field);
    }
    ::closedir(d);
    return sum;
}

}  // namespace

std::string resetText(int rows);

std::int64_t bytesReadBySelf() { return ioField("self", "rchar:"); }
std::int64_t bytesWrittenBySelf() { return ioField("self", "wchar:"); }
std::int64_t bytesWrittenByChildren() { return childrenField("wchar:"); }
std::int64_t bytesReadByChildren() { return childrenField("rchar:"); }

// 50 MB of 200 MB after 10 seconds gives 25%, 5.0 MB/s and, with 150 MB to go, "0:30 left".
std::string statusLineText(const std::string& verb, std::int64_t done, std::int64_t total, double seconds) {
    if (done > total) done = total;
    // A sampled sum can drop below its starting value when a child ends.
    if (done < 0) done = 0;
    const int pct = total > 0 ? int(done * 100 / total) : 0;
    std::string t = verb + " " + sizeText(done) + " of " + sizeText(total) + "  " + std::to_string(pct) + "%";
    if (seconds > 0.5 && done > 0) {
        const double rate = double(done) / seconds;
        t += "  " + sizeText(std::int64_t(rate)) + "/s";
        const long left = long(double(total - done) / rate + 0.5);
        char buf[32];
        if (left >= 3600) std::snprintf(buf, sizeof buf, "  %ld:%02ld:%02ld left", left / 3600, left / 60 % 60, left % 60);
        else std::snprintf(buf, sizeof buf, "  %ld:%02ld left", left / 60, left % 60);
        t += buf;
    }
    return t;
}

StatusLine::StatusLine(std::string verb, std::int64_t total, std::function<std::int64_t()> done)
    : verb_(std::move(verb)), total_(total), done_(std::move(done)) {
    if (total_ <= 0 || std::getenv("TOLVANE_QUIET") || ::isatty(2) != 1) return;
    // The terminal as it is now: the work may point handle 2 elsewhere for a while.
    term_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (term_ < 0) return;
    // Ctrl-C ends the program without the destructor: the terminal is put back all the same.
    cleanup_ = addCleanup([this] {
        if (shown_) writeTerm(term_, resetText(rows_));
    });
    // Started last, since run() uses the members set above.
    thread_ = std::thread([this] { run(); });
}

StatusLine::~StatusLine() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    // The thread must have ended, and the callback that writes to term_ must be gone, before term_
    // is closed.
    cv_.notify_all();
    thread_.join();
    removeCleanup(cleanup_);
    ::close(term_);
}

// When the line first shows: after kFirstShown, or (for the tests, which need no long job)
// after TOLVANE_STATUS_FIRST_MS, 0 drawing it at once.
std::chrono::milliseconds firstShown() {
    const char* v = std::getenv("TOLVANE_STATUS_FIRST_MS");
    if (!v || !*v) return kFirstShown;
    // Held to 0..60000: "90000" gives 60000, while "-5" or text without a number gives 0.
    return std::chrono::milliseconds(std::max(0L, std::min(std::strtol(v, nullptr, 10), 60000L)));
}

void StatusLine::run() {
    const auto start = Clock::now();
    const std::int64_t base = done_();
    const auto first = firstShown();
    std::unique_lock<std::mutex> lock(m_);
    // A job that ends before the first delay is over returns here with nothing drawn, so there is
    // nothing to clear.
    if (first.count() == 0) draw(statusLineText(verb_, 0, total_, 0));
    else if (cv_.wait_until(lock, start + first, [this] { return stop_; })) return;
    while (!stop_) {
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        draw(statusLineText(verb_, done_() - base, total_, seconds));
        cv_.wait_for(lock, kEvery, [this] { return stop_; });
    }
    clear();
}

// The first time, a row is made at the bottom (a line end) and the scroll region set above it,
// as progress lines of package tools do; every time, the last row is written over in place.
void StatusLine::draw(const std::string& text) {
    winsize ws{};
    if (::ioctl(term_, TIOCGWINSZ, &ws) != 0 || ws.ws_row < 3 || ws.ws_col < 20) return;
    std::string out;
    if (!shown_ || ws.ws_row != rows_) {
        rows_ = ws.ws_row;
        // With 24 rows the region becomes 1 to 23. Setting it moves the cursor home, hence the
        // save and restore; the step up then brings a cursor from row 24 back into the region.
        out += "\n\0337\033[1;" + std::to_string(rows_ - 1) + "r\0338\033[1A";
        shown_ = true;
    }
    // One column short of the width, so the text cannot wrap.
    std::string line = text.substr(0, std::size_t(ws.ws_col - 1));
    out += "\0337\033[" + std::to_string(rows_) + ";1H\033[2K\033[7m" + line + "\033[0m\0338";
    writeTerm(term_, out);
}

// The whole terminal scrolls again and the last row is empty.
std::string resetText(int rows) {
    return "\0337\033[1;" + std::to_string(rows) + "r\033[" + std::to_string(rows) + ";1H\033[2K\0338";
}

void StatusLine::clear() {
    if (shown_) writeTerm(term_, resetText(rows_));
}

}  // namespace dosprogs
