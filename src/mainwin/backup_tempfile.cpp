/*
 * Lets the user choose between PKZIP's default drive and a particular one for its temporary file.
 * Each change goes straight into core::session(), so "&OK" has nothing to save and only hides the
 * dialog.
 */
#include "mainwin/backup_tempfile.h"

#include "core/settings.h"
#include "platform/msgbox.h"

namespace mainwin {

using controls::setTwipsGeometry;

Form7::Form7() {
    setCaption(QStringLiteral("ZIP"));
    setTwipsSize(4800, 2880);
    QWidget* b = body();
    Label1 = new controls::Label(QStringLiteral("Temporary file:"), b);
    Check3D1 = new controls::Check3D(QStringLiteral("Use &default drive"), b);
    Drive1 = new controls::DriveListBox(b);
    Label3 = new controls::Label(
        QStringLiteral("Press F1 to see how to define a permanent location for PKZIP's temporary files."), b);
    Command2 = new controls::CommandButton(QStringLiteral("&Known bug..."), b);
    Command1 = new controls::CommandButton(QStringLiteral("&OK"), b);
    Check3D1->setValue(core::session().tempDefaultDrive ? 1 : 0);
    // The drive list starts on its own drive and not on the stored one, so the option is set to
    // match what the list shows. This happens before the signals are connected, so the check box
    // keeps its stored state.
    core::session().tempDrive = Drive1->drive();
    Label3->setWordWrap(true);

    setTwipsGeometry(Label1, 240, 120, 3000, 270);
    setTwipsGeometry(Check3D1, 240, 450, 3000, 300);
    setTwipsGeometry(Drive1, 240, 840, 2700, 330);
    setTwipsGeometry(Label3, 240, 1320, 4320, 600);
    setTwipsGeometry(Command2, 240, 2040, 1800, 390);
    setTwipsGeometry(Command1, 3240, 2040, 1320, 390);

    // Qt runs slots in the order of connection: the default is unticked first, then the second
    // handler stores the drive.
    connect(Drive1, &controls::DriveListBox::changed, this, &Form7::driveChanged);
    // The two choices are options of the run.
    connect(Check3D1, &QCheckBox::toggled, this,
            [](bool on) { core::session().tempDefaultDrive = on; });
    connect(Drive1, &controls::DriveListBox::changed, this,
            [this] { core::session().tempDrive = Drive1->drive(); });
    connect(Command2, &QPushButton::clicked, this, &Form7::knownBugClicked);
    connect(Command1, &QPushButton::clicked, this, &Form7::okClicked);
    trimSystemMenu();
    centerForm();
}

// Picking a drive overrides the default; the toggled handler carries the cleared tick into the
// options.
void Form7::driveChanged() { Check3D1->setValue(0); }

void Form7::knownBugClicked() {
    plat::MsgBox(QStringLiteral("A bug in PKZIP.EXE v2.04g causes this option to not work. It may "
                                "work in a later version of PKZIP.EXE"),
                 64);
}

void Form7::okClicked() { hide(); }

}  // namespace mainwin
