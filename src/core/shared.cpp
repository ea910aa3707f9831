#include "core/shared.h"

#include "controls/formbase.h"

#include <QLayout>
#include <QWidget>
#include <vector>

#include "core/state.h"
#include "platform/dospath.h"
#include "platform/fileops.h"
#include "platform/screen.h"

namespace core {

QString WithBackslash(const QString& dir) {
    return dir.endsWith(QLatin1Char('\\')) ? dir : dir + QLatin1Char('\\');
}

void CenterForm(QWidget* w) {
    if (w) controls::centerWidget(w);
}

void TrimSystemMenu(QWidget* w) {
    if (w) controls::trimSystemMenu(w);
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
