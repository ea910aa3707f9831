#include "core/shared.h"

#include <QLayout>
#include <QWidget>
#include <vector>

#include "core/state.h"
#include "platform/dospath.h"
#include "platform/fileops.h"
#include "platform/screen.h"

namespace core {

void CenterForm(QWidget* w) {
    if (!w) return;
    const QSize size = w->frameGeometry().size();
    const int left = (plat::screenWidthPixels() - size.width()) / 2;
    const int top = (plat::screenHeightPixels() - size.height()) / 2;
    w->move(left, top);
}

void TrimSystemMenu(QWidget* w) {
    if (!w) return;
    Qt::WindowFlags type = w->windowFlags() & Qt::WindowType_Mask;
    if (type == Qt::Widget) type = Qt::Window;
    const bool wasVisible = w->isVisible();
    w->setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    if (QLayout* layout = w->layout())
        layout->setSizeConstraint(QLayout::SetFixedSize);
    else
        w->setFixedSize(w->size());
    if (wasVisible) w->show();   // changing the flags hides a window
}

void SetDefaultSettings() {
    ProgramState& g = G();
    const QString root = QStringLiteral("c:\\");
    g.pkzipDir = root;
    g.pkunzipDir = root;
    g.pkzipfixDir = root;
    g.zip2exeDir = root;
    g.arjDir = root;
    g.lhaDir = root;
    g.zipCommentDir = root;
    g.compressionLevel = 3;
    g.editor = QStringLiteral("internal");
}

void ResetDestinationDrive() { G().destinationDrive = QStringLiteral("d:"); }

void DeleteListFile() { plat::deleteFile(kListFile); }

void DeleteListFile2() { plat::deleteFile(kListFile2); }

void RemoveViewTempDir() {
    std::vector<plat::DirEntry> entries;
    if (plat::listDirectory(kViewTempDir, &entries) == plat::DosError::None) {
        for (const auto& e : entries) {
            if (plat::has(e.attrs, plat::Attr::Directory)) continue;
            if (plat::dosWildcardMatch("*.*", e.name))
                plat::deleteFile(plat::dosJoin(kViewTempDir, e.name));
        }
    }
    plat::removeDirectory(kViewTempDir);
}

}  // namespace core
