/*
 * Turns a listing file into two parallel lists, raw bytes and display text, and writes chosen rows
 * back out as a file of names. Reading resolves the path, loads the whole file, splits it and
 * decodes each line; a failure in the first three steps yields nothing. Writing looks rows up in
 * the raw bytes, so display text never reaches the disk.
 */
#include "memberlist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dospath.h"
#include "platform/writeall.h"

namespace archtools {

namespace {

// Reads a whole host file; nothing when it cannot be opened or read.
std::optional<std::string> slurp(const plat::fs::path& host) {
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string data;
    struct stat st;
    // The size is only a hint for reserving; the loop reads until end of file, whatever fstat
    // said.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(std::size_t(st.st_size));
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal arrived before any byte was read, so trying again loses nothing.
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buf, std::size_t(n));
    }
    ::close(fd);
    return data;
}

}  // namespace

std::optional<std::vector<std::string>> splitListingLines(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::size_t stop = end;
        // CR is dropped only before an LF: "a.txt\r\nb\r" gives "a.txt" and "b\r".
        if (nl != std::string_view::npos && stop > pos && text[stop - 1] == '\r') --stop;
        lines.emplace_back(text.substr(pos, stop - pos));
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
    }
    return lines;
}

QString displayName(const std::string& raw) {
    QString s = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    // Bytes that are not valid UTF-8 decode to this character, which triggers the Latin-1 reading.
    if (s.contains(QChar::ReplacementCharacter))
        return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    return s;
}

std::optional<MemberList> readMemberList(std::string_view dosPath) {
    plat::Resolved r = plat::DosWorld::instance().resolve(dosPath);
    if (!r.ok()) return std::nullopt;
    std::optional<std::string> text = slurp(r.host);
    if (!text) return std::nullopt;
    std::optional<std::vector<std::string>> lines = splitListingLines(*text);
    if (!lines) return std::nullopt;
    MemberList list;
    list.raw = std::move(*lines);
    list.shown.reserve(qsizetype(list.raw.size()));
    for (const std::string& l : list.raw) list.shown.append(displayName(l));
    return list;
}

bool writeSelectionList(std::string_view dosPath, const std::vector<std::string>& raw,
                        const std::vector<int>& rows) {
    plat::Resolved r = plat::DosWorld::instance().resolve(dosPath);
    // Unlike reading, a missing file is fine here, since open creates it.
    if (r.error != plat::DosError::None && r.error != plat::DosError::FileNotFound) return false;
    std::string out;
    for (int row : rows) {
        // Rows outside the list are skipped: with three entries, rows 0 and 3 write only the
        // first.
        if (row < 0 || std::size_t(row) >= raw.size()) continue;
        out += raw[std::size_t(row)];
        out += "\r\n";
    }
    // The old contents go at this point, so a later failure can leave a short file; callers must
    // stop on false.
    int fd = ::open(r.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = plat::writeAll(fd, out.data(), out.size());
    // close can report a delayed write error, so it counts towards the result.
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace archtools
