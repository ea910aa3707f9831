#pragma once
// The status line of a long job: one line at the bottom of the DOS box (or of the terminal of
// an unattended run), updated a few times a second once the job has run for about a second:
//
//   Restored 123.4 MB of 436.0 MB  28%  45.1 MB/s  0:07 left
//
// It goes to standard error only when that is a terminal (never into a pipe, a file or the job
// log, which reads standard output) and not at all when TOLVANE_QUIET is set (tolvane --quiet).
// The text above it scrolls as before: the line keeps the terminal's last row by a scroll region
// that ends with the line. Numbers come from a sampling function: the bytes the work has done.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace dosprogs {

// The line's text for `done` of `total` bytes after `seconds` (pure; the rate and time left
// once there is something to tell).
std::string statusLineText(const std::string& verb, std::int64_t done, std::int64_t total, double seconds);

class StatusLine {
public:
    // `verb`: "Archived", "Restored". Shows nothing for a total of 0 or where no line belongs.
    StatusLine(std::string verb, std::int64_t total, std::function<std::int64_t()> done);
    ~StatusLine();   // the line goes and the terminal is as it was
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

private:
    void run();
    void draw(const std::string& text);
    void clear();

    std::string verb_;
    std::int64_t total_;
    std::function<std::int64_t()> done_;
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::atomic<bool> shown_{false};
    std::atomic<int> rows_{0};
    int cleanup_ = 0;
    int term_ = -1;   // standard error as it was when the line began
    std::thread thread_;
};

// Bytes read (rchar) or written (wchar) by this process, and by its child processes that run
// now (/proc/<pid>/io), for the sampling functions.
std::int64_t bytesReadBySelf();
std::int64_t bytesWrittenBySelf();
std::int64_t bytesWrittenByChildren();
std::int64_t bytesReadByChildren();

}  // namespace dosprogs
