#pragma once
// The free-format text items that the settings file and the saved file-specification lists
// are read with, and the matching writer.
//
// Reading: blanks (space, tab) before an item are skipped; an item ends at a comma or at the
// end of its line (CR LF, CR or LF); an item that begins with a double quote runs to the
// closing quote (or to the end of its line when the quote is never closed) and may contain
// commas; two double quotes inside it stand for one; whatever follows the closing quote up to
// the comma or the end of the line is dropped.
// An empty line is an empty item. Reading at the end of the data is an error.
// Unquoted items keep their trailing blanks.
#include <QByteArray>
#include <QString>
#include <optional>

namespace core {

class FreeFormatReader {
public:
    explicit FreeFormatReader(QByteArray data) : data_(std::move(data)) {}

    // The next item as text (UTF-8), or nothing when the data has ended.
    std::optional<QString> nextText();
    // The next item as a 16-bit integer: blanks around the digits are ignored, a leading sign
    // is allowed, anything after the digits ends the number ("3" and " 3 " give 3, "" gives 0).
    // Nothing when the data has ended or the number does not fit into 16 bits.
    std::optional<int> nextInteger();

    bool atEnd() const { return pos_ >= data_.size(); }

private:
    std::optional<QByteArray> nextRaw();
    QByteArray data_;
    qsizetype pos_ = 0;
};

// One text value as a line's content: the value itself, unless the reader would not give it
// back (it holds a comma, or begins with a blank or a double quote), in which case it goes
// between double quotes with each double quote inside doubled.
QByteArray freeFormatText(const QString& value);
// A number line's content as the settings file writes it: " 3 " (a negative number "-3 ").
QByteArray freeFormatNumber(int value);

}  // namespace core
