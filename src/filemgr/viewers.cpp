/*
 * Picks the program that shows a file by running its name through an ordered table of endings, and
 * builds the command line for it. Both public choosers go through choose and differ in the table,
 * its order and the letter case. Results depend only on the arguments; no state is kept between
 * calls.
 */
#include "filemgr/viewers.h"

#include <initializer_list>

#include "controls/hostnames.h"
#include "platform/cmdline.h"

namespace filemgr {

namespace {

// Indices into Settings::viewers (the fields Text1..Text11).
enum Viewer { Txt = 0, Doc = 1, Pcx = 2, Gif = 3, Other = 4, Xls = 5, Mod = 6, Self = 7,
              SelfExt = 8, Hlp = 9, Avi = 10 };

struct Row {
    std::initializer_list<const char*> endings;
    // An index into Settings::viewers, or negative for "Run file", which has no entry there.
    int viewer;
};

// Part of the file manager's rule: the rows in the order they are tested.
const Row kFileRows[] = {
    {{"txt"}, Txt},
    {{"doc", "dok"}, Doc},
    {{"pcx", "bmp"}, Pcx},
    {{"tif", "jpg", "iff", "wpg", "gif", "tga", "wmf"}, Gif},
    {{"xls"}, Xls},
    {{"mod", "s3m"}, Mod},
    {{"hlp"}, Hlp},
    {{}, Self},          // the self-specified extension
    {{"wav", "avi", "mid"}, Avi},
};

// The member rule: its own order, "Run file" last.
const Row kMemberRows[] = {
    {{"TXT"}, Txt},
    {{"DOC", "DOK"}, Doc},
    {{"PCX", "BMP"}, Pcx},
    {{"TIF", "JPG", "IFF", "WPG", "GIF", "TGA", "WMF"}, Gif},
    {{"XLS"}, Xls},
    {{"MOD", "S3M"}, Mod},
    {{"WAV", "AVI", "MID"}, Avi},
    {{"HLP"}, Hlp},
    {{}, Self},
    {{"EXE", "COM"}, -1},   // "Run file"
};

QString afterLastDot(const QString& name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

template <std::size_t N>
QString choose(const Row (&rows)[N], const QString& name, const core::Settings& s, bool upper) {
    // The case must be the one the table is written in, since the comparison with its endings is
    // case-sensitive.
    const QString last3 = upper ? name.right(3).toUpper() : name.right(3).toLower();
    const QString ext = afterLastDot(name);
    const QString self = s.viewers[SelfExt];
    QString choice = s.viewers[Other];
    // There is no early exit, so the last matching row decides. With "wav" as the self-specified
    // extension, "a.wav" gets the Avi viewer from kFileRows, where Avi follows Self, but the Self
    // viewer from kMemberRows, where Self follows Avi.
    for (const Row& row : rows) {
        bool match = false;
        if (row.viewer == Self)
            match = !ext.isEmpty() && ext.compare(self, Qt::CaseInsensitive) == 0;
        else
            for (const char* e : row.endings) match = match || last3 == QLatin1String(e);
        if (match) choice = row.viewer < 0 ? QString::fromLatin1(kRunFile) : s.viewers[row.viewer];
    }
    return choice;
}

}  // namespace

QString ChooseViewer(const QString& fileName, const core::Settings& s) {
    return choose(kFileRows, fileName, s, false);
}

QString ChooseMemberViewer(const QString& member, const core::Settings& s) {
    return choose(kMemberRows, member, s, true);
}

bool HasExtension(const QString& name) {
    // Covers extensions of one to three letters: "a.c" matches at back = 2, while "page.html" has
    // its dot fifth from the end and does not count.
    for (int back = 2; back <= 4; ++back)
        if (name.size() >= back && name[name.size() - back] == QLatin1Char('.')) return true;
    return false;
}

QString WithTrailingDot(const QString& name) {
    return HasExtension(name) ? name : name + QLatin1Char('.');
}

QString ProgramCommandLine(const QString& dosPath) {
    return QString::fromStdString(plat::quoteCrtArgument(controls::nameBytes(dosPath)));
}

// Only the path is quoted; `program` goes in as given.
QString ViewerCommandLine(const QString& program, const QString& dosPath) {
    return program + QLatin1Char(' ') + ProgramCommandLine(dosPath);
}

}  // namespace filemgr
