#pragma once
// The program's look: Qt's Fusion style with a light palette and a bevelled 3-D feel, and the
// small pictures the lists draw (folders, drives), all drawn in code.
#include <QPixmap>

class QApplication;

namespace controls {

void applyLook(QApplication& app);

enum class Icon { FolderOpen, FolderClosed, DriveFloppy, DriveFixed, DriveNetwork, DriveMissing };
// A 16 x 16 (logical pixels) picture, drawn once and cached.
QPixmap icon(Icon which);

}  // namespace controls
