/*
 * Turns a list of file specifications into the bytes of a saved list and back, and checks the
 * names such lists may bear; the empty line written last is where the reader stops.
 */
#include "selection/savedlist.h"

#include "core/freeformat.h"

namespace selection {

bool isSavedListName(const QString& name) {
    QString tail = name.right(3);
    return name.size() >= 3 && (tail == QLatin1String("sav") || tail == QLatin1String("SAV"));
}

bool hasBaseName(const QString& name) {
    // Only the part before the first dot counts: "a.b.sav" gives "a".
    return !name.section(u'.', 0, 0).trimmed().isEmpty();
}

QByteArray formatSavedList(const QStringList& entries) {
    QByteArray out;
    for (const QString& e : entries) out += core::freeFormatText(e) + "\r\n";
    out += "\r\n";
    return out;
}

bool readSavedListItems(const QByteArray& bytes, QStringList* out) {
    core::FreeFormatReader in(bytes);
    for (;;) {
        auto item = in.nextText();
        if (!item) return false;
        if (item->isEmpty()) return true;
        out->append(*item);
    }
}

}  // namespace selection
