// The main window: its controls and their places, the start-up steps, activation with the
// start-up picture, and shut-down.
#include "mainwin/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QStringList>

#include "archtools/comment_editor.h"
#include "config/settingsfile.h"
#include "core/driveinfo.h"
#include "core/jobs.h"
#include "core/shared.h"
#include "core/state.h"
#include "mainwin/backup_panel.h"
#include "mainwin/pictures.h"
#include "mainwin/restore_panel.h"
#include "mainwin/startuppicture.h"
#include "platform/dospath.h"
#include "platform/msgbox.h"
#include "platform/prefix.h"

namespace mainwin {

using namespace controls;

using namespace layout;

Form1& form1() { return *controls::instance<Form1>(); }

Form1::Form1() {
    setObjectName(QStringLiteral("Form1"));
    setFrame(Frame::MinimiseAndClose);
    // A fixed size: the controls have fixed places; only the help line changes the height.
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightWithHelpLine));

    buildMenu();
    buildTopControls();
    buildPanels();

    // Backup mode: "Backup" selected, the archiver options clear and disabled, only the backup
    // panel showing. (Selected before the click steps are connected.)
    Option3D4->setValue(true);
    for (Option3D* o : {Option3D1, Option3D2, Option3D3}) o->setEnabled(false);
    for (RestorePanel* r : {zip_, lha_, arj_}) r->hide();

    connectPanelEvents();
    connectRestorePanels();
    installHelpLine();
    connect(this, &Form::activated, this, &Form1::onActivated);

    runStartupSteps();
}

Form1::~Form1() = default;

// ---- controls --------------------------------------------------------------------------------

void Form1::buildTopControls() {
    QWidget* b = body();
    Image2 = make<Picture>(b, "Image2", 4, 2, 250, 84);
    Image2->setPicture(DecorationPicture());

    Option3D4 = make<Option3D>(b, "Option3D4", QStringLiteral("Backup"), 264, 8, 76, 20);
    Option3D5 = make<Option3D>(b, "Option3D5", QStringLiteral("Restore"), 264, 30, 76, 20);

    Frame3D4 = make<Frame3D>(b, "Frame3D4", QStringLiteral("Restore:"), 344, 0, 171, 52);
    Option3D1 = make<Option3D>(Frame3D4, "Option3D1", QStringLiteral("ZIP"), 10, 22, 50, 20);
    Option3D2 = make<Option3D>(Frame3D4, "Option3D2", QStringLiteral("LZH"), 62, 22, 50, 20);
    Option3D3 = make<Option3D>(Frame3D4, "Option3D3", QStringLiteral("ARJ"), 114, 22, 50, 20);

    Command9 = make<CommandButton>(b, "Command9", QStringLiteral("T&olvane FileManager"), 262, 58,
                                   253, 28);
    connect(Command9, &QPushButton::clicked, this, &Form1::openFileManager);

    Command10 = make<CommandButton>(b, "Command10", QString(), 0, 0, 10, 10);
    Command10->setEnabled(false);
    Command10->hide();

    hl = make<Panel3D>(b, "hl", 2, 0, 515, kHelpLineHeight);
    hl->setBevelOuter(Panel3D::Bevel::Inset);
    hl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    placeHelpLine();
}

void Form1::buildPanels() {
    backup_ = new BackupPanel(body());
    zip_ = new RestorePanel(ZipPanelLayout(), body());
    arj_ = new RestorePanel(ArjPanelLayout(), body());
    lha_ = new RestorePanel(LhaPanelLayout(), body());
}

RestorePanel* Form1::restorePanel(Panel p) const {
    switch (p) {
    case Panel::Zip: return zip_;
    case Panel::Lha: return lha_;
    case Panel::Arj: return arj_;
    case Panel::Backup: break;
    }
    return nullptr;
}

PanelLists Form1::lists(Panel p) const {
    if (p == Panel::Backup) {
        const BackupPanel& b = *backup_;
        return {backup_, b.Drive1, b.Dir1, b.File1, b.Drive2, b.Dir2, b.File2, b.Label1};
    }
    const RestorePanel& r = *restorePanel(p);
    return {restorePanel(p), r.source.drive, r.source.dir, r.source.file,
            r.destination.drive, r.destination.dir, r.destination.file, r.freeSpace};
}

bool Form1::panelShown(Panel p) const {
    const PanelLists l = lists(p);
    return l.frame && !l.frame->isHidden();
}

Panel Form1::visiblePanel() const {
    for (Panel p : {Panel::Backup, Panel::Zip, Panel::Lha, Panel::Arj})
        if (panelShown(p)) return p;
    return Panel::Backup;
}

void Form1::placeHelpLine() {
    hl->move(hl->x(), body()->height() - kHelpLineHeight - 1);
}

void Form1::resizeEvent(QResizeEvent* e) {
    Form::resizeEvent(e);
    placeHelpLine();
}

// ---- start-up --------------------------------------------------------------------------------

void Form1::runStartupSteps() {
    core::ProgramState& g = core::G();
    // 1. Line break, program title, caption.
    g.lineBreak = QStringLiteral("\r");
    g.programTitle = QString::fromLatin1(core::kProgramTitle);
    setCaption(g.programTitle);
    // 2. No DOS job yet; the height with the help line.
    g.jobBusy = 0;
    setTwipsHeight(kHeightWithHelpLine);
    // 3. The middle of the screen.
    controls::centerWidget(this);
    // 4. Drive C:, and the sides' drives and directories as the remembered ones.
    plat::DosWorld::instance().setCurrentDrive('c');
    const BackupPanel& b = *backup_;
    remembered.sourceDrive = b.Drive1->drive();
    g.destinationDrive = b.Drive2->drive();
    remembered.sourceDir = b.Dir1->path();
    remembered.destinationDir = b.Dir2->path();
    // 5.
    hl->setCaption(QStringLiteral("Welcome to Tolvane"));
    // 6. Program and Windows directories, each ending in "\".
    g.programDir = core::WithBackslash(QString::fromStdString(plat::programDirectoryDos()));
    g.windowsDir = core::WithBackslash(QString::fromStdString(plat::windowsDirectoryDos()).left(144));
    // 7. An archive on a floppy may span several disks.
    const QChar archiveDrive = b.Drive2->drive().at(0);
    if (archiveDrive == QLatin1Char('a') || archiveDrive == QLatin1Char('b'))
        b.Check3D1->setEnabled(true);
    // 8. The settings file.
    readSettingsAtStartup();
    // 9. Both backup lists at the root of the current drive.
    b.Dir1->setPath(QStringLiteral("\\"));
    b.Dir2->setPath(QStringLiteral("\\"));
}

void Form1::readSettingsAtStartup() {
    // The help line follows the settings whenever they are committed.
    connect(&core::settingsNotifier(), &core::SettingsNotifier::settingsChanged, this,
            [this](const core::Settings& now) {
                if (now.helpLine == 1) ShowHelpLine(*this);
                else HideHelpLine(*this);
            });
    if (config::LoadSettingsFile()) return;

    // First run (or a settings file that cannot be read).
    plat::MsgBox(QStringLiteral("Please configure the program."), 64, QStringLiteral("Tolvane"));
    core::SetDefaultSettings();
    const QStringList lines = {
        QStringLiteral("Tolvane help-file contains some of the following topics:"),
        QString(),
        QStringLiteral("      -How to configure"),
        QStringLiteral("      -How to backup"),
        QStringLiteral("      -Special examples and range of uses"),
        QStringLiteral("      -Features of Tolvane"),
        QStringLiteral("      -What's new"),
        QStringLiteral("      -Disclaimers"),
        QStringLiteral("      -How to speed up Tolvane"),
        QStringLiteral("      -Limitations of Tolvane"),
        QString(),
        QString(),
        QStringLiteral("Do you want to open the help file?"),
        QStringLiteral("You can later read it by pressing [F1]"),
    };
    if (plat::MsgBox(lines.join(core::G().lineBreak), 36, QStringLiteral("Tolvane info")) ==
        plat::IDYES)
        startHelp();
    core::session().compression = core::CompressionChoice(core::settings().compression);
    if (core::settings().zipCommentDir.isEmpty()) core::G().settings.zipCommentDir = core::G().programDir;
}

// ---- activation and the start-up picture -----------------------------------------------------

void Form1::onActivated() {
    if (remembered.splashShown == 0) showStartupPicture();
    UpdateFreeSpaceCaptions(*this);
    updateMenuStates();
}

void Form1::showStartupPicture() {
    std::int64_t colours = core::ColorCount();
    if (colours == 8) colours = 16;
    StartupPicture* picture = colours < 256 ? static_cast<StartupPicture*>(instance<Form33>())
                                            : static_cast<StartupPicture*>(instance<Form34>());
    connect(picture, &StartupPicture::dismissed, this, &Form1::closeStartupPicture,
            Qt::UniqueConnection);
    // The main window stays disabled while the picture shows. The picture has no title bar to
    // find it by: it is kept in front of the main window, and each activation of the main
    // window (a click on it, or the desktop bringing it back from behind another program)
    // brings the picture to the front again.
    picture->showFrom(this);
}

void Form1::closeStartupPicture() {
    // The flag first, so that the activation the hiding brings does not show the picture again.
    remembered.splashShown = 1;
    for (StartupPicture* p : {static_cast<StartupPicture*>(formSlot<Form33>().data()),
                              static_cast<StartupPicture*>(formSlot<Form34>().data())})
        if (p && p->isVisible()) p->hide();   // enables and focuses the main window
    setEnabled(true);
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

// ---- shut-down -------------------------------------------------------------------------------

void Form1::shutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    core::RemoveViewTempDir();
    core::DeleteListFile();
    core::DeleteListFile2();
    QApplication::closeAllWindows();
    QApplication::quit();
}

void Form1::closeEvent(QCloseEvent* e) {
    // While the main window waits for a window it opened (it is disabled then), its frame does
    // not end the program: that window comes forward.
    if (!shutDown_ && refuseClose(e)) return;
    // Closing while a DOS job runs would end the wait under the job and delete its list files:
    // the user is told to wait instead, as every other action is.
    if (core::JobBusy() && !shutDown_) {
        core::ShowJobBusy();
        e->ignore();
        return;
    }
    // Unsaved text in the comment editor is asked about first; its Cancel keeps the program.
    if (!shutDown_ && !archtools::CommentEditorLetsShutDown()) {
        e->ignore();
        return;
    }
    shutDown();
    e->accept();
}

}  // namespace mainwin
