/*
 * Stacks a caption and three lists in one column of a panel's frame, then ties the lists to a
 * browser and returns the pointers by value.
 */
#include "mainwin/panel_layout.h"

namespace mainwin {

using namespace controls;
using namespace layout;

PanelSide BuildPanelSide(QWidget* frame, bool source, const char* const names[3]) {
    // The source lists span x 8 to 148 and the destination starts at 154, leaving 6 pixels
    // between.
    const int x = source ? kSourceX : kDestX;
    PanelSide side;
    side.caption = make<Label>(frame, source ? "SourceCaption" : "DestinationCaption",
                               source ? QStringLiteral("Source:") : QStringLiteral("Destination:"),
                               x, kCaptionY, kListWidth - 16, 16);
    side.drive = make<DriveListBox>(frame, names[0], x, kDriveY, kListWidth, kRowHeight);
    side.dir = make<DirListBox>(frame, names[1], x, kDirY, kListWidth, kDirHeight);
    side.file = make<FileListBox>(frame, names[2], x, kFileY, kListWidth, kFileHeight);
    // Made last because it takes the three finished lists; Form1::connectPanelEvents listens to
    // its signals.
    side.browser = new PathBrowser(side.drive, side.dir, side.file);
    return side;
}

}  // namespace mainwin
