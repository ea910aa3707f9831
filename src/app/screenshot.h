#pragma once
// TOLVANE_SCREENSHOT=<file.png>: once the window has settled, save a picture of the start-up
// picture (<file>-startup.png), of the main window (<file>) and of its three restore panels
// (<file>-zip.png, -lzh.png, -arj.png), of the comment editor, the system information and the
// about box (<file>-editor.png with its "Save ZIP comment" as -editor-save.png, -systeminfo.png,
// -about.png), of the file manager (<file>-filemanager.png) and, with TOLVANE_SCREENSHOT_ZIP
// naming an archive in the backup panel's destination, of "View ZIP file" (<file>-viewzip.png);
// then end the program. Used by
// scripts/screenshot.sh under Xvfb.
namespace mainwin {
class Form1;
}

namespace app {

void scheduleScreenshotIfAsked(mainwin::Form1& main);

}  // namespace app
