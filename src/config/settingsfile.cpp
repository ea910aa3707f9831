// Reading and writing "tolvane.ini", and moving its values into and out of the running program.
#include <string>

#include "core/atomicwrite.h"

#include "config/settingsfile.h"
#include "core/state.h"
#include "platform/dospath.h"
#include "platform/fileops.h"

namespace config {

namespace {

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

QString settingsFileDosPath() { return core::G().windowsDir + QLatin1String(kSettingsFileName); }

std::optional<core::Settings> readSettingsFile() {
    // 23 lines of directories and commands stay far below this; anything larger, and anything
    // that is not a regular file (a FIFO would stop the start, a link to /dev/zero never ends),
    // is not a settings file of ours: the first-run case.
    constexpr std::size_t kMostSettingsBytes = 64 * 1024;
    std::optional<std::string> bytes =
        plat::readSmallFile(settingsFileDosPath().toStdString(), kMostSettingsBytes);
    if (!bytes) return std::nullopt;
    return parseSettings(QByteArray::fromStdString(*bytes));
}

bool writeSettingsFile(const core::Settings& values, QString* error) {
    QString why;
    QString host = settingsHostPath(&why);
    if (host.isEmpty()) {
        if (error) *error = why;
        return false;
    }
    return core::writeFileAtomically(host.toStdString(), formatSettings(values), error);
}

core::Settings currentSettings() {
    core::Settings v = core::settings();
    const QString& title = core::G().programTitle;
    v.title = title.isEmpty() ? QString::fromLatin1(core::kProgramTitle) : title;
    return v;
}

bool LoadSettingsFile() {
    std::optional<core::Settings> v = readSettingsFile();
    if (!v) return false;
    if (v->zipCommentDir.isEmpty()) v->zipCommentDir = core::G().programDir;
    core::session().compression = core::CompressionChoice(v->compression);
    core::CommitSettings(*v);
    return true;
}


}  // namespace config
