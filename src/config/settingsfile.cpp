// Reading and writing "tolvane.ini", and moving its values into and out of the running program.
#include <string>

#include "config/atomicwrite.h"

#include "config/configdialog.h"
#include "config/settings.h"
#include "config/viewersdialog.h"
#include "core/state.h"
#include "platform/dospath.h"
#include "platform/fileops.h"

namespace config {

namespace {

MainWindowHooks& hooks() {
    static MainWindowHooks h;
    return h;
}

// Host path of the settings file; empty when its directory cannot be reached.
QString settingsHostPath(QString* why) {
    const std::string dos = settingsFileDosPath().toStdString();
    plat::Resolved r = plat::DosWorld::instance().resolve(dos);
    if (!r.ok() && r.error != plat::DosError::FileNotFound) {
        if (why) *why = QString::fromStdString(plat::dosErrorText(r.error));
        return {};
    }
    return QString::fromStdString(r.host.string());
}

}  // namespace

void setMainWindowHooks(MainWindowHooks h) { hooks() = std::move(h); }
const MainWindowHooks& mainWindowHooks() { return hooks(); }

QString settingsFileDosPath() { return core::G().windowsDir + QLatin1String(kSettingsFileName); }

std::optional<SettingsValues> readSettingsFile() {
    // 23 lines of directories and commands stay far below this; anything larger, and anything
    // that is not a regular file (a FIFO would stop the start, a link to /dev/zero never ends),
    // is not a settings file of ours: the first-run case.
    constexpr std::size_t kMostSettingsBytes = 64 * 1024;
    std::optional<std::string> bytes =
        plat::readSmallFile(settingsFileDosPath().toStdString(), kMostSettingsBytes);
    if (!bytes) return std::nullopt;
    return parseSettings(QByteArray::fromStdString(*bytes));
}

bool writeSettingsFile(const SettingsValues& values, QString* error) {
    QString why;
    QString host = settingsHostPath(&why);
    if (host.isEmpty()) {
        if (error) *error = why;
        return false;
    }
    return writeFileAtomically(host.toStdString(), formatSettings(values), error);
}

SettingsValues currentSettings() {
    const core::ProgramState& g = core::G();
    SettingsValues v;
    v.title = g.programTitle.isEmpty() ? QString::fromLatin1(core::kProgramTitle) : g.programTitle;
    v.pkzipDir = g.pkzipDir;
    v.pkunzipDir = g.pkunzipDir;
    v.pkzipfixDir = g.pkzipfixDir;
    v.zip2exeDir = g.zip2exeDir;
    v.lhaDir = g.lhaDir;
    v.arjDir = g.arjDir;
    v.zipCommentDir = g.zipCommentDir;
    v.compression = g.compressionLevel;
    v.fullScreen = g.fullScreen;
    v.helpLine = g.helpLine;
    v.viewers = viewersDialog().viewerTexts();
    v.editor = g.editor;
    return v;
}

bool LoadSettingsFile() {
    std::optional<SettingsValues> v = readSettingsFile();
    if (!v) return false;
    core::ProgramState& g = core::G();
    g.pkzipDir = v->pkzipDir;
    g.pkunzipDir = v->pkunzipDir;
    g.pkzipfixDir = v->pkzipfixDir;
    g.zip2exeDir = v->zip2exeDir;
    g.lhaDir = v->lhaDir;
    g.arjDir = v->arjDir;
    g.zipCommentDir = v->zipCommentDir.isEmpty() ? g.programDir : v->zipCommentDir;
    g.compressionLevel = v->compression;
    g.fullScreen = v->fullScreen;
    g.helpLine = v->helpLine;
    g.editor = v->editor;

    ConfigDialog& dlg = configDialog();
    dlg.Check3D1->setChecked(v->fullScreen == 1);
    viewersDialog().setViewerTexts(v->viewers);
    if (v->helpLine == 0) {
        dlg.Check3D2->setChecked(false);
        if (hooks().hideHelpLine) hooks().hideHelpLine();
    }
    if (hooks().selectCompression) hooks().selectCompression(v->compression);
    return true;
}

bool SaveSettingsFile(QString* error) { return writeSettingsFile(currentSettings(), error); }

}  // namespace config
