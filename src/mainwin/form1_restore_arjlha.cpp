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
    core::ProgramState& g = core::G();
    // 1.
    if (g.jobBusy == 1) {
        core::ShowJobBusy();
        return;
    }
    // 2.
    if (core::IsAllArjName(f.Text5->text()) && !core::ConfirmAllArchives(core::kAllArjQuestion))
        return;
    // 3.-8.
    const QString archiveName = f.Text5->text();
    const core::JobSpec spec = core::ArjRestoreJob(ArjRestoreOptionsOf(f));
    if (!core::StartJob(core::TvndexinCommandLine(spec))) {
        core::ErrorBeep();
        core::ShowArjMissing();
        return;
    }
    // 9.
    g.jobBusy = 1;
    core::WaitForJob();
    g.jobBusy = 0;
    // 10.-12. No result is no success: said as the other panels say it.
    if (const std::optional<int> code = core::ReadResultFile()) {
        core::ShowArjRestoreResult(*code, archiveName);
        core::DeleteResultFile();
    } else {
        core::ErrorBeep();
        core::ShowJobStartFailed();
    }
    // 13.
    f.Dir8->refresh();
    f.File8->refresh();
    f.Dir7->refresh();
    f.File7->refresh();
    UpdateFreeSpaceCaptions(f);
}

void RestoreLha(Form1& f) {
    // 1.
    if (core::G().jobBusy == 1) {
        core::ShowJobBusy();
        return;
    }
    // 2.
    if (core::IsAllLzhName(f.Text3->text()) && !core::ConfirmAllArchives(core::kAllLzhQuestion))
        return;
    // 3.-6. A failed start or an unreadable result: beep and message, the lists stay.
    core::JobSpec spec = core::LhaRestoreJob(LhaRestoreOptionsOf(f));
    spec.checkBusy = false;   // tested above
    const core::JobResult r = core::RunDosJob(spec);
    if (!r.done()) return;
    // 7.-8.
    core::ShowExitMessage(core::LhaRestoreTable(), r.code);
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
