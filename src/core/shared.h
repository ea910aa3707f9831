#pragma once
// Small routines that nearly every window of the program uses.
#include <QString>

class QWidget;

namespace core {

// A directory with "\" appended unless it already ends in one (an empty text gives "\").
QString WithBackslash(const QString& dir);

// Moves the window to the middle of the screen: left = (screen width - window width) / 2,
// top likewise, integer divisions; a window larger than the screen gets negative coordinates.
// The size stays as it is.
void CenterForm(QWidget* w);

// Leaves the window only moving and closing: title bar with the close button, no minimise or
// maximise button, no resizing from the frame (the window keeps its present size, or the size
// its layout asks for).
void TrimSystemMenu(QWidget* w);

// Defaults of the first run: the six program directories and the ZIP-comment directory "c:\",
// compression level 3, editor "internal".
void SetDefaultSettings();

// The remembered destination drive becomes "d:".
void ResetDestinationDrive();

// Deletes "c:\tvn.tmp" / "c:\tvn2.tmp"; every error is ignored.
void DeleteListFile();
void DeleteListFile2();

// Deletes every file in "c:\tvntmp£#" ("*.*"), then the directory; every error is ignored.
void RemoveViewTempDir();

}  // namespace core
