/*
 * Small helpers shared by the jobs and panels, for paths, defaults and the removal of temporary
 * files.
 */
#include "core/shared.h"

#include <vector>

#include "core/state.h"
#include "platform/dospath.h"
#include "platform/fileops.h"
#include "platform/screen.h"

namespace core {

// An empty directory comes back as a lone backslash.
QString WithBackslash(const QString& dir) {
    return dir.endsWith(QLatin1Char('\\')) ? dir : dir + QLatin1Char('\\');
}

void SetDefaultSettings() { CommitSettings(Settings{}); }

void ResetDestinationDrive() { G().destinationDrive = QStringLiteral("d:"); }

void DeleteListFile() { plat::deleteFile(G().backupListFile.toStdString()); }

void DeleteListFile2() { plat::deleteFile(kListFile2); }

// Deletes the plain files first, because a directory must be empty before it can be removed.
// Subdirectories are skipped, and errors are not reported.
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
