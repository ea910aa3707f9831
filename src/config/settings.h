#pragma once
// The settings file "tolvane.ini" in the Windows directory: 23 lines with CR LF.
//
//   1 program title (skipped when read)   9 compression level (" 3 ")   12..22 the eleven viewer
//   2 PKZIP dir     5 ZIP2EXE dir        10 full-screen (" 0 "/" 1 ")        fields Text1..Text11
//   3 PKUNZIP dir   6 LHA dir            11 help line (" 0 "/" 1 ")          of "File-viewers"
//   4 PKZIPFIX dir  7 ARJ dir                                          23 editor setting
//                   8 ZIP-comment dir (saved without its trailing "\")
//
// Where the values live while the program runs:
//   - directories, compression level, editor setting: the program-wide state (core/state.h);
//   - full-screen and help line: the configuration dialog's check boxes "&Use full-screen"
//     and "Show &help line" (config/configdialog.h);
//   - the viewer table: the eleven fields of the viewers dialog (config/viewersdialog.h).
//
// Start-up (the main window):
//     if (!config::LoadSettingsFile()) { first-run message, SetDefaultSettings(), help question,
//                                        select the compression option from the state }
// Before that, install the main window's hooks with config::setMainWindowHooks().
#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace config {

inline constexpr int kSettingsLineCount = 23;
inline constexpr int kViewerCount = 11;
inline constexpr const char* kSettingsFileName = "tolvane.ini";

struct SettingsValues {
    QString title = QStringLiteral("Tolvane v3.0");   // line 1
    QString pkzipDir = QStringLiteral("c:\\");         // line 2
    QString pkunzipDir = QStringLiteral("c:\\");       // line 3
    QString pkzipfixDir = QStringLiteral("c:\\");      // line 4
    QString zip2exeDir = QStringLiteral("c:\\");       // line 5
    QString lhaDir = QStringLiteral("c:\\");           // line 6
    QString arjDir = QStringLiteral("c:\\");           // line 7
    QString zipCommentDir = QStringLiteral("c:\\");    // line 8
    int compression = 3;                               // line 9
    int fullScreen = 0;                                // line 10
    int helpLine = 1;                                  // line 11
    std::array<QString, kViewerCount> viewers;         // lines 12..22 = Text1..Text11 of Form35
    QString editor = QStringLiteral("internal");       // line 23

    SettingsValues();                                  // viewers get their initial values
    bool operator==(const SettingsValues&) const = default;
};

// The 23 values of a settings file, or nothing when it holds fewer values than that (a short
// file) or a number that does not fit into 16 bits. Line 1 is read and kept in `title`.
std::optional<SettingsValues> parseSettings(const QByteArray& bytes);
// The whole file: 23 lines, each ended by CR LF; number lines " n "; a text value that holds a
// comma or begins with a blank is put between double quotes so that it reads back unchanged.
QByteArray formatSettings(const SettingsValues& values);

// DOS path of the settings file: the Windows directory of the program-wide state + "tolvane.ini".
QString settingsFileDosPath();

// Reads and parses the settings file. Nothing for a missing, unreadable or short file.
std::optional<SettingsValues> readSettingsFile();
// Writes the whole file into a temporary file beside it and renames that into place, so a
// failure never leaves a truncated or mixed file: the old file stays as it was. On failure
// returns false with a readable reason in *error.
bool writeSettingsFile(const SettingsValues& values, QString* error = nullptr);

// The values as the program holds them now (state, configuration dialog, viewers dialog).
SettingsValues currentSettings();

// Start-up step 8: reads the settings file and, when it is complete, puts its values into the
// program-wide state, the configuration dialog's check boxes and the viewers dialog's fields;
// an empty ZIP-comment directory becomes the program directory; help line 0 calls the
// hideHelpLine hook; the compression level goes to the selectCompression hook. Returns false
// (and changes nothing) for a missing, unreadable or short file: the first-run case.
bool LoadSettingsFile();
// Writes currentSettings() (see writeSettingsFile).
bool SaveSettingsFile(QString* error = nullptr);

// The main window lies above this library, so it lends its routines through hooks. Any hook
// left empty is skipped.
struct MainWindowHooks {
    std::function<void()> showHelpLine;                // ShowHelpLine
    std::function<void()> hideHelpLine;                // HideHelpLine
    std::function<void(int level)> selectCompression;  // select option 0..4 of the compression dialog
};
void setMainWindowHooks(MainWindowHooks hooks);
const MainWindowHooks& mainWindowHooks();

}  // namespace config
