// The ARJ restore panel "ARJ:" and the LHA restore panel "LHA:": ARJ "&Execute" (ARJ through
// TVNDEXIN and its table), ARJ "&Advanced" with its password dialog, LHA "&Execute" (LHA and
// its table). The two differ in their failures: ARJ says the program cannot be found when
// TVNDEXIN cannot be started; an unreadable result beeps and says the job could not be run, as
// everywhere, and the lists are re-read all the same (ARJ may have written files before it
// died). LHA says the job could not be started in both cases and stops.
#include "core/jobs.h"
#include "core/state.h"
#include "mainwin/form1.h"
#include "mainwin/restore_arj_advanced.h"
#include "mainwin/password_dialog.h"
#include "mainwin/restore_panels.h"

namespace mainwin {

core::ArjRestoreOptions ArjRestoreOptionsOf(Form1& f) {
    core::ArjRestoreOptions o;
    o.sourceDir = f.Dir8->path();
    o.archiveName = f.Text5->text();
    o.destinationDir = f.Dir7->path();
    o.onlyNewer = f.Check3D10->value() == 1;
    o.toSubdirs = f.Check3D8->value() == 1;
    o.password = core::session().arjPassword;
    return o;
}

core::LhaRestoreOptions LhaRestoreOptionsOf(Form1& f) {
    core::LhaRestoreOptions o;
    o.sourceDir = f.Dir5->path();
    o.archiveName = f.Text3->text();
    o.destinationDir = f.Dir6->path();
    o.toSubdirs = f.Check3D9->value() == 1;
    return o;
}

void RestoreArj(Form1& f) {
    // 1.
    if (core::RefuseIfBusy()) return;
    // 2.
    if (core::IsAllArjName(f.Text5->text()) && !core::ConfirmAllArchives(core::kAllArjQuestion))
        return;
    // 3.-12. A failed start: ARJ cannot be found. No result is no success: said as the other
    // panels say it.
    const core::JobOutcome r = core::RunJob(core::ArjRestoreJob(ArjRestoreOptionsOf(f)));
    core::JobPresentation how;
    how.table = &core::ArjRestoreTable();
    how.archiveName = f.Text5->text();
    how.startFailed = core::ShowArjMissing;
    core::PresentOutcome(r, how);
    if (r.kind == core::JobOutcome::Kind::StartFailed) return;
    // 13.
    f.Dir8->refresh();
    f.File8->refresh();
    f.Dir7->refresh();
    f.File7->refresh();
    UpdateFreeSpaceCaptions(f);
}

void RestoreLha(Form1& f) {
    // 1.
    if (core::RefuseIfBusy()) return;
    // 2.
    if (core::IsAllLzhName(f.Text3->text()) && !core::ConfirmAllArchives(core::kAllLzhQuestion))
        return;
    // 3.-8. A failed start or an unreadable result: beep and message, the lists stay.
    const core::JobOutcome r = core::RunJob(core::LhaRestoreJob(LhaRestoreOptionsOf(f)));
    core::JobPresentation how;
    how.table = &core::LhaRestoreTable();
    core::PresentOutcome(r, how);
    if (!r.done()) return;
    // 9.
    f.Dir5->refresh();
    f.File5->refresh();
    f.Dir6->refresh();
    f.File6->refresh();
    UpdateFreeSpaceCaptions(f);
}

void Form1::connectArjLhaPanels() {
    connect(Command13, &QPushButton::clicked, this, [this] { RestoreArj(*this); });
    connect(Command14, &QPushButton::clicked, this,
            [this] { controls::instance<Form10>()->showFrom(this); });
    connect(Command7, &QPushButton::clicked, this, [this] { RestoreLha(*this); });
}

}  // namespace mainwin
