// Draws the desktop icon from the start-up picture: its stack of disks, in 256 colours, cut out
// square and scaled. Run by the build (headless): tolvane_make_icon <size> <out.png>.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <cstdio>

#include "mainwin/pictures.h"

namespace {

// Where the disks lie in the 300 x 150 start-up picture, with a margin of sky around them.
constexpr QRect kDiskStack(14, 30, 92, 92);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: tolvane_make_icon SIZE OUT.png\n", stderr);
        return 2;
    }
    const int size = QString::fromLocal8Bit(argv[1]).toInt();
    if (size <= 0) return 2;
    const QImage icon = mainwin::StartupPictureImage(true)
                            .toImage()
                            .copy(kDiskStack)
                            .scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return icon.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
