#pragma once
// Small routines that nearly every window of the program uses.
#include <QString>

namespace core {

// A directory with "\" appended unless it already ends in one (an empty text gives "\").
QString WithBackslash(const QString& dir);

// Defaults of the first run: every setting as core::Settings gives it (the six program
// directories and the ZIP-comment directory "c:\", compression level 3, editor "internal"),
// committed.
void SetDefaultSettings();

// The remembered destination drive becomes "d:".
void ResetDestinationDrive();

// Deletes "c:\tvn.tmp" / "c:\tvn2.tmp"; every error is ignored.
void DeleteListFile();
void DeleteListFile2();

// Deletes every file in "c:\tvntmp£#" ("*.*"), then the directory; every error is ignored.
void RemoveViewTempDir();

}  // namespace core
