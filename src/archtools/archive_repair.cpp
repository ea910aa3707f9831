#include "archtools/archive_repair.h"

#include "core/zipjobs.h"
#include "platform/dospath.h"
#include "platform/fileops.h"
#include "platform/msgbox.h"

namespace archtools {

namespace {

constexpr const char* kFixed = "pkfixed.zip";

// An empty name or one starting with '*' is no single file: the latter is a pattern, such as
// "*.zip".
bool unchosen(const QString& source) {
    return source.isEmpty() || source.startsWith(QLatin1Char('*'));
}

}  // namespace

Zipfix::Zipfix() : TwoPanelForm(QStringLiteral("Zelkora"), QStringLiteral("&Fix file")) {
    Frame3D1->setCaption(QStringLiteral("ZIP file to fix/test:"));
    Frame3D2->setCaption(QStringLiteral("Destination file:"));
    File1->setPattern(QStringLiteral("*.zip;*.exe"));
    Label1->setCaption(QStringLiteral("*.zip; *.exe"));
    Command5 = new controls::CommandButton(QStringLiteral("&Test file"), body());
    controls::setTwipsGeometry(Command5, 3960, 5280, 1335, 375);
    connect(Command1, &QPushButton::clicked, this, &Zipfix::fixClicked);
    connect(Command5, &QPushButton::clicked, this, &Zipfix::testClicked);
}

void Zipfix::sourceClicked(const QString& name) {
    if (name.endsWith(QStringLiteral("zip"))) {
        Label2->setCaption(name);
        // Four characters of the source name are kept so that the proposal fits the 12 characters
        // readyToFix allows: "backup.zip" gives "back" plus "-fix.zip", exactly 12.
        Text2->setText(name.left(4) + QStringLiteral("-fix.zip"));
    } else if (name.endsWith(QStringLiteral("exe"))) {
        Label2->setCaption(name);
        Text2->setText(name.left(4) + QStringLiteral("-fix.exe"));
    }
}

QString Zipfix::deleteFailedText(const QString& dir, const QString& name) const {
    return QStringLiteral("Filen ") + dir + name + QStringLiteral("kunne ikke slettes.");
}

bool Zipfix::readyToFix(bool* replace) {
    const QString target = Text2->text();
    if (target.isEmpty()) {
        refuseName(QStringLiteral("Destination file not choosen."), 48);
        return false;
    }
    const QString ext = target.right(4).toLower();
    if ((ext != QStringLiteral(".zip") && ext != QStringLiteral(".exe")) ||
        target.startsWith(QLatin1Char('.')) || target.size() > 12 ||
        target.right(3).toLower() != sourceName().right(3).toLower()) {
        refuseName(QStringLiteral("Illegal filename."), 64);
        return false;
    }
    if (!confirmSelectedOverwrite(replace)) return false;
    if (unchosen(sourceName())) {
        plat::MsgBox(QStringLiteral("No file selected to fix."), 48);
        return false;
    }
    // A file of that name that is not the one highlighted: the same question, as "ZIP => EXE"
    // asks before its output replaces a file.
    if (!*replace && destinationHas(target)) {
        if (plat::MsgBox(QStringLiteral("Overwrite ") + target, 17) == plat::IDCANCEL) return false;
        *replace = true;
    }
    // A "pkfixed.zip" from an earlier run must not pass for this run's output. The file to fix
    // itself is never deleted: PKZIPFIX replaces it only with a complete repair, and a run that
    // writes nothing leaves it (placeOutput tells the two apart).
    const QString fixed = QLatin1String(kFixed);
    const std::optional<FileStamp> old = stampOf(destinationDir(), fixed);
    if (old && old != stampOf(sourceDir(), sourceName())) {
        if (!(*replace && target == fixed) &&
            plat::MsgBox(QStringLiteral("Overwrite ") + fixed, 17) == plat::IDCANCEL)
            return false;
        if (plat::deleteFile((destinationDir() + fixed).toStdString()) != plat::DosError::None) {
            plat::MsgBox(deleteFailedText(destinationDir(), fixed), 64);
            return false;
        }
    }
    return true;
}

int Zipfix::placeOutput(int code, bool replace, const std::optional<FileStamp>& before) {
    if (code == core::kFixDone) return -1;   // PKZIPFIX's own 88 is an error without a row, not "Done!"
    if (code != 0) return code;
    const QString fixed = QLatin1String(kFixed);
    const QString target = Text2->text();
    const std::optional<FileStamp> after = stampOf(destinationDir(), fixed);
    if (!after || after == before) return 0;   // nothing written: no files found to fix
    if (target != fixed && !renameInDirectory(destinationDir(), fixed, target, replace))
        return 1;                           // the output could not take its name
    return core::kFixDone;
}

void Zipfix::fixClicked() {
    if (core::RefuseIfBusy()) return;
    bool replace = false;
    if (!readyToFix(&replace)) return;
    auto& world = plat::DosWorld::instance();
    world.setCurrentDrive(Dir2->path().at(0).toLatin1());
    world.changeDirectory(Dir2->path().toStdString());

    const std::optional<FileStamp> before = stampOf(destinationDir(), QLatin1String(kFixed));
    const core::JobOutcome r = core::RunJob(core::zipfixJob(Dir1->path(), sourceName()));
    core::JobPresentation how;
    how.table = &core::zipfixTable();
    if (!r.done()) {
        core::PresentOutcome(r, how);
        return;
    }
    int code = placeOutput(r.code, replace, before);
    refreshLists();
    // "Done!" only when the destination list shows this run's output under its name.
    if (code == core::kFixDone) {
        code = 1;
        for (int i = 0; i < File2->listCount(); ++i)
            if (File2->list(i) == Text2->text().toLower()) code = core::kFixDone;
    }
    how.archiveName = code == 0 ? sourceName().toUpper() : Text2->text();
    core::PresentOutcome({core::JobOutcome::Kind::Done, code}, how);
    refreshLists();
}

void Zipfix::testClicked() {
    if (core::RefuseIfBusy()) return;
    if (unchosen(sourceName())) {
        plat::MsgBox(QStringLiteral("No file selected to test."), 48);
        return;
    }
    const core::JobOutcome r = core::RunJob(core::zipTestJob(Dir1->path(), sourceName()));
    core::JobPresentation how;
    how.table = &core::zipTestTable();
    how.archiveName = sourceDir() + sourceName();
    core::PresentOutcome(r, how);
}

}  // namespace archtools
