#pragma once
// The main window's pictures, drawn in code: the 250 x 84 decoration (16 colours) and the
// 300 x 150 start-up picture in 16 and in 256 colours.
#include <QPixmap>

namespace mainwin {

QPixmap DecorationPicture();
// manyColours false: only the 16 colours of the classic display; true: shaded.
QPixmap StartupPictureImage(bool manyColours);

}  // namespace mainwin
