#pragma once
// The settings file "tolvane.ini" in the Windows directory: 23 lines with CR LF.
//
//   1 program title (skipped when read)   9 compression level (" 3 ")   12..22 the eleven viewer
//   2 PKZIP dir     5 ZIP2EXE dir        10 full-screen (" 0 "/" 1 ")        fields Text1..Text11
//   3 PKUNZIP dir   6 LHA dir            11 help line (" 0 "/" 1 ")          of "File-viewers"
//   4 PKZIPFIX dir  7 ARJ dir                                          23 editor setting
//                   8 ZIP-comment dir (saved without its trailing "\")
//
// The values are a core::Settings (core/settings.h), which also gives their defaults. The
// reader commits what it read; the configuration dialog, the viewers dialog and the editor
// dialog commit their copies; the main window follows settingsChanged.
#include <QByteArray>
#include <QString>
#include <optional>

#include "core/settings.h"

namespace config {

inline constexpr int kSettingsLineCount = 23;
inline constexpr int kViewerCount = core::kViewerCount;
inline constexpr const char* kSettingsFileName = "tolvane.ini";

// The 23 values of a settings file, or nothing when it holds fewer values than that (a short
// file) or a number that does not fit into 16 bits. Line 1 is read and kept in `title`.
std::optional<core::Settings> parseSettings(const QByteArray& bytes);
// The whole file: 23 lines, each ended by CR LF; number lines " n "; a text value that holds a
// comma or begins with a blank is put between double quotes so that it reads back unchanged.
QByteArray formatSettings(const core::Settings& values);

// DOS path of the settings file: the Windows directory of the program-wide state + "tolvane.ini".
QString settingsFileDosPath();

// Reads and parses the settings file. Nothing for a missing, unreadable or short file.
std::optional<core::Settings> readSettingsFile();
// Writes the whole file into a temporary file beside it and renames that into place, so a
// failure never leaves a truncated or mixed file: the old file stays as it was. On failure
// returns false with a readable reason in *error.
bool writeSettingsFile(const core::Settings& values, QString* error = nullptr);

// The values as the program holds them now: the committed settings, with the program title.
core::Settings currentSettings();

// Start-up step 8: reads the settings file and, when it is complete, commits its values (an
// empty ZIP-comment directory becomes the program directory) and makes its compression level
// the compression of this run. Returns false (and changes nothing) for a missing, unreadable or
// short file: the first-run case.
bool LoadSettingsFile();

}  // namespace config
