#pragma once
// The settings of the program and the choices of this run, held as values.
//
// core::Settings is what "tolvane.ini" stores: 23 values with their defaults, written here once.
// The settings file reads and writes it; a dialog that edits settings takes a copy, changes the
// copy and commits it with CommitSettings, which tells every interested window through
// settingsNotifier().settingsChanged.
//
// core::SessionOptions are the choices that last only for this run and are never written
// anywhere: the passwords, the sort order of the ZIP restores, the temporary drive of PKZIP,
// the compression of the backups and the ZIP-comment file. The small option dialogs keep them
// up to date as the user changes their controls; the jobs read them from here.
//
// Code that needs a setting or an option takes the value from here, never from another window.
#include <QObject>
#include <QString>
#include <array>

#include "core/viewertable.h"

namespace core {

enum class ZipSort { None, Percentage, Size, Name, Extension, Date, Checksum };

inline constexpr int kViewerCount = int(kViewerFields.size());
inline constexpr const char* kInternalEditor = "internal";

struct Settings {
    QString title = QStringLiteral("Tolvane v3.0");   // line 1 (skipped when read)
    QString pkzipDir = QStringLiteral("c:\\");         // line 2; every program directory ends with "\"
    QString pkunzipDir = QStringLiteral("c:\\");       // line 3
    QString pkzipfixDir = QStringLiteral("c:\\");      // line 4
    QString zip2exeDir = QStringLiteral("c:\\");       // line 5
    QString lhaDir = QStringLiteral("c:\\");           // line 6
    QString arjDir = QStringLiteral("c:\\");           // line 7
    QString zipCommentDir = QStringLiteral("c:\\");    // line 8, starting directory of the comment dialogs
    int compression = 3;                               // line 9: 0 none, 1 super fast, 2 fast, 3 normal, 4 extra
    int fullScreen = 0;                                // line 10: 1 = DOS jobs run full-screen
    int helpLine = 1;                                  // line 11: 1 = the main window shows its help line
    std::array<QString, kViewerCount> viewers;         // lines 12..22, the viewer table
    QString editor = QString::fromLatin1(kInternalEditor);   // line 23: "internal" or a command line

    Settings();                                        // the viewers get their initial values
    bool operator==(const Settings&) const = default;

    bool internalEditor() const { return editor == QLatin1String(kInternalEditor); }
};

// A compression level as the compression dialog can show it: 0..4, anything else -1 (no option
// selected).
int CompressionChoice(int level);

struct SessionOptions {
    QString zipPassword;              // "Enter password:" of the ZIP restores; empty = none
    QString arjPassword;              // "Type password:" of the ARJ restores; empty = none
    QString backupPassword;           // the backup password dialog's first field
    QString backupPasswordRepeat;     // and its second
    bool zip20Encryption = false;     // its "Old ZIP 2.0 encryption (for old unzip programs)"
    ZipSort zipSort = ZipSort::None;  // "Sort by:"
    bool tempDefaultDrive = true;     // "Use &default drive" of the temporary-file dialog
    QString tempDrive = QStringLiteral("c:");   // its drive list
    int compression = 3;              // the compression dialog's option, -1 when none is selected
    QString commentFile;              // ZIP-comment file chosen in the comment dialog; empty = none

    bool operator==(const SessionOptions&) const = default;
};

// Tells the windows that the settings were committed.
class SettingsNotifier : public QObject {
    Q_OBJECT
signals:
    void settingsChanged(const core::Settings& now);
};
SettingsNotifier& settingsNotifier();

// The settings of the run (the program-wide state holds them).
const Settings& settings();
// Makes `s` the settings of the run and emits settingsChanged.
void CommitSettings(const Settings& s);

// The options of the run.
SessionOptions& session();

}  // namespace core
