#include "toolreports.h"

#include <algorithm>

namespace dosprogs {

namespace {

bool holds(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

// Calls `fn` with each line of `text` (without its line end).
template <class Fn>
void forEachLine(std::string_view text, Fn fn) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t nl = text.find('\n', i);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(i, nl - i);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        fn(line);
        i = nl + 1;
    }
}

}  // namespace

std::optional<std::string> finishedMember(std::string_view line) {
    std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view word = line.substr(0, colon);
    word.remove_prefix(std::min(word.size(), word.find_first_not_of(' ')));
    if (word != "inflating" && word != "extracting" && word != "exploding" && word != "unshrinking")
        return std::nullopt;
    std::string rel(line.substr(colon + 2));
    while (!rel.empty() && (rel.back() == ' ' || rel.back() == '\r')) rel.pop_back();
    return rel;
}

UnzipReport readUnzipReport(std::string_view out) {
    UnzipReport r;
    for (const char* done : {"inflating: ", "extracting: ", "linking: ", "exploding: ", "unshrinking: "})
        r.extracted = r.extracted || holds(out, done);
    r.passwordSkips = holds(out, "incorrect password") || holds(out, "unable to get password");
    r.nameTooLong = holds(out, "File name too long");
    // A file that cannot be created says the system's words; one cut short while it is
    // written says unzip's own.
    r.diskFull = holds(out, "No space left") || holds(out, "write error (disk full?)");
    return r;
}

std::vector<std::string> damagedMembers(const std::string& out) {
    // "NAME   OK" / "NAME   bad CRC 1234 (should be 5678)" / "NAME  error: ..." on the line of
    // the name; a member whose data cannot be inflated has its error on the next line.
    static const char* kBad[] = {"  bad CRC", "  error", "  invalid compressed data",
                                 "  unexpected end", "  bad zipfile offset"};
    std::vector<std::string> bad;
    std::string pending;   // a name with nothing behind it: its verdict follows
    forEachLine(out, [&](std::string_view line) {
        std::string waiting = std::move(pending);
        pending.clear();
        std::size_t at = line.find("testing: ");
        if (at == std::string_view::npos) {
            std::string_view t = line.substr(std::min(line.size(), line.find_first_not_of(' ')));
            if (!waiting.empty() && t.rfind("error:", 0) == 0) bad.push_back(waiting);
            return;
        }
        std::string_view rest = line.substr(at + 9);
        for (const char* marker : kBad) {
            std::size_t m = rest.rfind(marker);
            if (m == std::string_view::npos) continue;
            std::string name(rest.substr(0, m));
            while (!name.empty() && name.back() == ' ') name.pop_back();
            if (!name.empty()) bad.push_back(name);
            return;
        }
        while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
        if (rest.size() < 3 || rest.substr(rest.size() - 3) != " OK") pending = std::string(rest);
    });
    return bad;
}

std::vector<std::string> zipinfoNames(std::string_view output) {
    std::vector<std::string> names;
    forEachLine(output, [&](std::string_view line) {
        if (!line.empty()) names.emplace_back(line);
    });
    return names;
}

}  // namespace dosprogs
