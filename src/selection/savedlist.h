#pragma once
// Saved file-specification lists: plain text files ending in "sav"/"SAV" in the program
// directory, one entry per line (CR LF), then one empty line that ends the list.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace selection {

// The name rule of the save dialog: the last three characters are exactly "sav" or "SAV"
// ("MYLIST.SAV" and "mylist.sav" pass, "mylist.Sav" does not).
bool isSavedListName(const QString& name);

// A DOS file name needs a base part before its extension: ".sav" (or " .sav") names no file
// DOS can make.
bool hasBaseName(const QString& name);

// The file's content: each entry + CR LF, then CR LF. An entry holding a comma or beginning
// with a blank is written between double quotes so that it loads back unchanged.
QByteArray formatSavedList(const QStringList& entries);

// Reads items from the start of `bytes` and appends each to *out until the first empty item.
// Returns false when the data ends before that empty item (the entries read so far stay).
bool readSavedListItems(const QByteArray& bytes, QStringList* out);

// DOS path of a saved list: the program directory of the program-wide state + name.
QString savedListDosPath(const QString& name);

}  // namespace selection
