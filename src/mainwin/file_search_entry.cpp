// The main window's "File&Search" (Ctrl+S): the search dialog starts where the visible panel's
// source side is.
#include "filemgr/file_search.h"
#include "mainwin/main_window.h"

namespace mainwin {

void Form1::openFileSearch() {
    const PanelLists l = lists(visiblePanel());
    controls::instance<filemgr::Form43>()->openFrom(this, l.sourceDrive->drive(), l.sourceDir->path());
}

}  // namespace mainwin
