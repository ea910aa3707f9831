/*
 * Reads comma- or line-separated items from a byte buffer and writes values in a form the reader
 * gives back. Both public read methods go through nextRaw, which moves pos_ past one item and its
 * delimiter, so callers must ask for items in the order they were written.
 */
#include "core/freeformat.h"

namespace core {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

// Consumes one item and its delimiter (a comma, or the line end CR LF / CR / LF).
std::optional<QByteArray> FreeFormatReader::nextRaw() {
    // Tested before blanks are skipped: "a," holds one item, but "a, " holds a second, empty one.
    if (atEnd()) return std::nullopt;
    const qsizetype n = data_.size();
    while (pos_ < n && isBlank(data_[pos_])) ++pos_;

    QByteArray item;
    if (pos_ < n && data_[pos_] == '"') {
        ++pos_;
        // Two double quotes inside stand for one (the writer doubles them).
        while (pos_ < n && !isLineEnd(data_[pos_])) {
            // A doubled quote adds one and reading goes on; a single one closes the item. So "5""
            // pipe, long" reads as 5" pipe, long.
            if (data_[pos_] == '"') {
                if (pos_ + 1 < n && data_[pos_ + 1] == '"') {
                    item += '"';
                    pos_ += 2;
                    continue;
                }
                break;
            }
            item += data_[pos_++];
        }
        if (pos_ < n && data_[pos_] == '"') ++pos_;
        while (pos_ < n && data_[pos_] != ',' && !isLineEnd(data_[pos_])) ++pos_;  // dropped
    } else {
        qsizetype start = pos_;
        while (pos_ < n && data_[pos_] != ',' && !isLineEnd(data_[pos_])) ++pos_;
        item = data_.mid(start, pos_ - start);
    }

    if (pos_ < n) {
        if (data_[pos_] == ',') {
            ++pos_;
        } else if (data_[pos_] == '\r') {
            ++pos_;
            // Takes CR LF as one delimiter; a leftover LF would read as an extra empty item.
            if (pos_ < n && data_[pos_] == '\n') ++pos_;
        } else {
            ++pos_;  // '\n'
        }
    }
    return item;
}

std::optional<QString> FreeFormatReader::nextText() {
    auto raw = nextRaw();
    if (!raw) return std::nullopt;
    return QString::fromUtf8(*raw);
}

std::optional<int> FreeFormatReader::nextInteger() {
    // The item is used up even when its number is then refused, so the next call reads the one
    // after it.
    auto raw = nextRaw();
    if (!raw) return std::nullopt;
    QByteArray t = raw->trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    long long value = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        value = value * 10 + (t[i] - '0');
        // The limit is 32768 so that "-32768" gets through before its sign is applied; a plain
        // "32768" fails the range test below. Stopping here also keeps long digit strings from
        // overflowing.
        if (value > 32768) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < -32768 || value > 32767) return std::nullopt;
    return int(value);
}

QByteArray freeFormatText(const QString& value) {
    QByteArray bytes = value.toUtf8();
    // A quote further inside needs no quoting, since the reader looks for one only at the start.
    // Line ends are not escaped, so the value has to be a single line.
    const bool needsQuotes =
        bytes.contains(',') || (!bytes.isEmpty() && (isBlank(bytes[0]) || bytes[0] == '"'));
    if (!needsQuotes) return bytes;
    return '"' + bytes.replace("\"", "\"\"") + '"';
}

QByteArray freeFormatNumber(int value) {
    QByteArray digits = QByteArray::number(value);
    return value < 0 ? digits + ' ' : ' ' + digits + ' ';
}

}  // namespace core
