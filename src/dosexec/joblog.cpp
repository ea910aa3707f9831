/*
 * Turns one finished DOS job into a text entry and adds it to a log file that keeps the newest
 * entries. jobLogEntry masks password switches, shortens the output and indents everything after
 * the heading line; splitJobLog relies on that indentation to find where entries begin, so the two
 * have to agree. appendToJobLog reads the old log, drops the oldest entries and replaces the file,
 * with a lock file to keep other writers out meanwhile.
 */
#include "joblog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace dosexec {

namespace {

// Read at most this much of an old log: 20 entries of at most kJobTextBytes, with room.
constexpr std::size_t kLogReadLimit = kJobLogEntries * (kJobTextBytes + 8 * 1024);

// "C:\TOOLS\PKUNZIP.EXE " becomes "pkunzip". Trailing blanks go first, since job program names may
// end in one and would hide the ".exe". The cast to unsigned char is needed because tolower is
// undefined for negative values.
std::string lowerBase(const std::string& program) {
    std::size_t cut = program.find_last_of("\\/:");
    std::string b = cut == std::string::npos ? program : program.substr(cut + 1);
    while (!b.empty() && (b.back() == ' ' || b.back() == '\t')) b.pop_back();
    for (char& c : b) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (b.size() > 4 && b.compare(b.size() - 4, 4, ".exe") == 0) b.resize(b.size() - 4);
    return b;
}

// The end of a switch value starting at `at`: up to the closing \" when it starts with one,
// else up to the next blank.
std::size_t valueEnd(const std::string& a, std::size_t at) {
    // The quote counts as the two characters \" at each end, and both ends belong to the value.
    // Without a closing one the value runs to the end of the text. `at` may equal the length, as
    // after a switch letter that ends the line; the value is then empty.
    if (a.compare(at, 2, "\\\"") == 0) {
        std::size_t close = a.find("\\\"", at + 2);
        return close == std::string::npos ? a.size() : close + 2;
    }
    std::size_t end = a.find_first_of(" \t", at);
    return end == std::string::npos ? a.size() : end;
}

struct SwitchRule {
    char secret;          // the letter whose value is a password
    const char* oneChar;  // letters that take one character
    const char* rest;     // letters that take the rest of the word
};

}  // namespace

std::string argumentsWithoutSecrets(const std::string& program, const std::string& a) {
    const std::string base = lowerBase(program);
    SwitchRule rule{};
    if (base == "pkzip" || base == "pkunzip") rule = {'s', "e", "b@"};
    else if (base == "arj") rule = {'g', "", ""};
    else return a;
    std::string out;
    std::size_t i = 0;
    while (i < a.size()) {
        if (a[i] == ' ' || a[i] == '\t') {
            out += a[i++];
            continue;
        }
        // A quoted path is taken whole, so a " -s" inside a directory name is not read as a
        // switch.
        std::size_t wordEnd = valueEnd(a, i);
        if (a[i] != '-' && a[i] != '/') {   // not a switch word: as it is
            out.append(a, i, wordEnd - i);
            i = wordEnd;
            continue;
        }
        // A switch word: letters one by one, as the program reads them.
        while (i < a.size() && a[i] != ' ' && a[i] != '\t') {
            // Letters that take a value must consume it, or an "s" inside it would pass for the
            // password letter. For PKZIP, "-es" stays whole because "e" takes the "s", and
            // "-bc:\sub" stays whole because "b" takes the rest; "-rsabc" becomes "-rs********".
            const char c = a[i];
            out += c;
            ++i;
            if (c == rule.secret) {
                std::size_t end = valueEnd(a, i);
                // The mask has a fixed length, so the log does not show how long the password was.
                out += "********";
                i = end;
                break;
            }
            if (c != '-' && c != '/' && std::strchr(rule.rest, c)) {
                std::size_t end = valueEnd(a, i);
                out.append(a, i, end - i);
                i = end;
                break;
            }
            if (std::strchr(rule.oneChar, c) && i < a.size() && a[i] != ' ') out += a[i++];
        }
    }
    return out;
}

std::string jobLogEntry(std::time_t when, const std::string& program, const std::string& arguments,
                        const std::string& text, int status) {
    char date[32] = "";
    struct tm lt {};
    if (localtime_r(&when, &lt)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &lt);
    // A line break inside the program name or arguments would start a line in the first column,
    // which splitJobLog would count as a new entry.
    auto oneLine = [](std::string s) {
        for (char& c : s)
            if (c == '\n' || c == '\r') c = ' ';
        return s;
    };
    std::string e = std::string(date) + "  " + oneLine(program) + " " +
                    oneLine(argumentsWithoutSecrets(program, arguments)) + "\n";
    // The text's last bytes, from a line start; carriage returns (a line redrawn) dropped.
    std::string t = text;
    if (t.size() > kJobTextBytes) {
        // The cut usually falls inside a line, so the text up to the next line break goes as well.
        // Output without a line break keeps its whole tail.
        t.erase(0, t.size() - kJobTextBytes);
        std::size_t nl = t.find('\n');
        t.erase(0, nl == std::string::npos ? 0 : nl + 1);
        e += "  ...\n";
    }
    std::size_t at = 0;
    while (at < t.size()) {
        std::size_t nl = t.find('\n', at);
        std::string line = t.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? t.size() : nl + 1;
        std::erase(line, '\r');
        e += "  " + line + "\n";
    }
    e += "  Exit code: " + std::to_string(status) + "\n";
    return e;
}

std::vector<std::string> splitJobLog(const std::string& log) {
    std::vector<std::string> entries;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t nl = log.find('\n', at);
        std::size_t end = nl == std::string::npos ? log.size() : nl + 1;
        // Indented and empty lines belong to the entry above them. The first line opens an entry
        // even when indented, so no text is lost.
        const bool starts = log[at] != ' ' && log[at] != '\n';
        if (starts || entries.empty()) entries.emplace_back();
        entries.back().append(log, at, end - at);
        at = end;
    }
    if (!entries.empty() && !entries.back().empty() && entries.back().back() != '\n') entries.back() += '\n';
    return entries;
}

bool appendToJobLog(const std::filesystem::path& path, const std::string& entry) {
    const std::string lockName = path.string() + ".lock";
    // The lock is on a file of its own because the log is replaced by rename: a lock on the log
    // would stay with the old file. Closing the descriptor releases it, and the lock file remains
    // for the next writer.
    int lock = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return false;
    // Another job's TVNDEXIN writes the log for at most a moment; never wait for ever.
    bool locked = false;
    // 200 tries, 25 ms apart, limit the wait to about 5 seconds.
    for (int i = 0; i < 200 && !locked; ++i) {
        locked = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
        if (!locked) ::usleep(25 * 1000);
    }
    std::string old;
    int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in >= 0) {
        struct stat st {};
        if (::fstat(in, &st) == 0 && S_ISREG(st.st_mode)) {
            std::size_t want = std::min<std::size_t>(std::size_t(st.st_size), kLogReadLimit);
            off_t from = off_t(std::size_t(st.st_size) - want);
            old.resize(want);
            std::size_t got = 0;
            while (got < want) {
                ssize_t n = ::pread(in, old.data() + got, want - got, from + off_t(got));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += std::size_t(n);
            }
            old.resize(got);
            // Cut short at the front: begin at an entry.
            if (from > 0) {
                // The first line may be incomplete, so it is dropped, and then the indented lines
                // that belonged to it, up to the next heading.
                std::size_t nl = old.find('\n');
                old.erase(0, nl == std::string::npos ? old.size() : nl + 1);
                while (!old.empty() && old[0] == ' ') {
                    std::size_t next = old.find('\n');
                    old.erase(0, next == std::string::npos ? old.size() : next + 1);
                }
            }
        }
        ::close(in);
    }
    std::vector<std::string> entries = splitJobLog(old);
    entries.push_back(entry);
    // With a limit of 20, 20 old entries and the new one make 21, so `first` is 1 and the oldest
    // is left out. The comparison keeps the unsigned subtraction from wrapping.
    std::size_t first = entries.size() > kJobLogEntries ? entries.size() - kJobLogEntries : 0;
    std::string text;
    for (std::size_t k = first; k < entries.size(); ++k) text += entries[k];

    // The new log is written beside the old one and renamed over it, so a reader finds either the
    // old log or the complete new one.
    const std::string tmp = path.string() + ".new";
    bool ok = false;
    int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out >= 0) {
        std::size_t done = 0;
        ok = true;
        while (ok && done < text.size()) {
            ssize_t n = ::write(out, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false;
            else done += std::size_t(n);
        }
        // close stands first so that it runs even after a failed write; it can itself report a
        // write error, and then the old log stays in place.
        ok = ::close(out) == 0 && ok;
        ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
        if (!ok) ::unlink(tmp.c_str());
    }
    ::close(lock);
    return ok;
}

}  // namespace dosexec
