/*
 * Lets the user pick a program for viewing a file, either the proposed one or another typed or
 * browsed for, and starts it. The base class owns the controls and the two layouts, and the option
 * buttons, the text field and the lists all feed the one choice that chosenProgram reads. A
 * derived class sets the captions, calls openOver and supplies viewClicked. Both ways out end in
 * closeAndReset, so the choice must be read before that call.
 */
#include "filemgr/program_choice.h"

#include "core/jobs.h"
#include "core/shared.h"
#include "core/state.h"
#include "filemgr/viewers.h"
#include "platform/msgbox.h"

namespace filemgr {

using controls::setTwipsGeometry;

namespace {

constexpr int kWidth = 6000;
constexpr int kCompactHeight = 2415;
constexpr int kLargeHeight = 5820;

}  // namespace

ProgramChoiceDialog::ProgramChoiceDialog(const QString& caption) {
    setCaption(caption);
    QWidget* b = body();
    Label1 = new controls::Label(QString(), b);
    Option3D1 = new controls::Option3D(QString(), b);
    Option3D2 = new controls::Option3D(QString(), b);
    Text1 = new controls::TextBox(b);
    Command1 = new controls::CommandButton(QStringLiteral("&View"), b);
    Command2 = new controls::CommandButton(QStringLiteral("&Cancel"), b);
    Drive1 = new controls::DriveListBox(b);
    Dir1 = new controls::DirListBox(b);
    File1 = new controls::FileListBox(b);
    Command3 = new controls::CommandButton(QStringLiteral("&View"), b);
    Command4 = new controls::CommandButton(QStringLiteral("&Cancel"), b);
    // The first element spells out its pair type, and the compiler takes the type of the other
    // braced pairs from it.
    for (auto [w, name] : {std::pair<QWidget*, const char*>{Label1, "Label1"}, {Option3D1, "Option3D1"},
                           {Option3D2, "Option3D2"}, {Text1, "Text1"}, {Command1, "Command1"},
                           {Command2, "Command2"}, {Drive1, "Drive1"}, {Dir1, "Dir1"},
                           {File1, "File1"}, {Command3, "Command3"}, {Command4, "Command4"}})
        w->setObjectName(QLatin1String(name));
    File1->setPattern(QStringLiteral("*.exe;*.com;*.bat"));
    Command2->setCancel(true);
    Command4->setCancel(true);
    browser_ = new controls::PathBrowser(Drive1, Dir1, File1);

    setTwipsGeometry(Label1, 240, 120, 5500, 270);
    setTwipsGeometry(Option3D1, 240, 480, 5500, 300);
    setTwipsGeometry(Option3D2, 240, 900, 300, 300);
    setTwipsGeometry(Text1, 600, 870, 5150, 330);
    setTwipsGeometry(Command1, 1500, 1440, 1200, 390);
    setTwipsGeometry(Command2, 3000, 1440, 1200, 390);
    setTwipsGeometry(Drive1, 240, 1380, 2700, 330);
    setTwipsGeometry(Dir1, 240, 1800, 2700, 3000);
    setTwipsGeometry(File1, 3060, 1380, 2700, 3420);
    setTwipsGeometry(Command3, 1500, 4920, 1200, 390);
    setTwipsGeometry(Command4, 3000, 4920, 1200, 390);

    // The layouts follow clicks on the options. Code that selects an option with setValue calls
    // the matching layout method itself, as the constructor, openOver and closeAndReset do.
    connect(Option3D1, &controls::Option3D::clicked, this, &ProgramChoiceDialog::compactLayout);
    connect(Option3D2, &controls::Option3D::clicked, this, &ProgramChoiceDialog::largeLayout);
    // textEdited comes from the user's typing alone, not from setText or clear. Typing a command
    // therefore selects the second option, while emptying the field in closeAndReset does not.
    connect(Text1, &QLineEdit::textEdited, this, [this] {
        if (!Option3D2->value()) Option3D2->setValue(true);
        largeLayout();
    });
    connect(browser_, &controls::PathBrowser::changed, this, &ProgramChoiceDialog::dirChanged);
    connect(File1, &controls::ListBase::clicked, this, &ProgramChoiceDialog::fileClicked);
    // viewClicked is virtual, so both "&View" buttons reach the derived class's version.
    for (controls::CommandButton* v : {Command1, Command3})
        connect(v, &QPushButton::clicked, this, [this] { viewClicked(); });
    for (controls::CommandButton* c : {Command2, Command4})
        connect(c, &QPushButton::clicked, this, &ProgramChoiceDialog::cancelClicked);

    trimSystemMenu();
    Option3D1->setValue(true);
    compactLayout();
}

void ProgramChoiceDialog::compactLayout() {
    large_ = false;
    for (QWidget* w : {static_cast<QWidget*>(Drive1), static_cast<QWidget*>(Dir1),
                       static_cast<QWidget*>(File1), static_cast<QWidget*>(Command3),
                       static_cast<QWidget*>(Command4)})
        w->hide();
    Command1->show();
    Command2->show();
    // The default moves to the button that is visible, so Enter does not depend on a hidden one.
    Command1->setDefault(true);
    Command3->setDefault(false);
    setTwipsSize(kWidth, kCompactHeight);
}

void ProgramChoiceDialog::largeLayout() {
    // May be called again while already large; the text field does so at each edit.
    large_ = true;
    Command1->hide();
    Command2->hide();
    for (QWidget* w : {static_cast<QWidget*>(Drive1), static_cast<QWidget*>(Dir1),
                       static_cast<QWidget*>(File1), static_cast<QWidget*>(Command3),
                       static_cast<QWidget*>(Command4)})
        w->show();
    Command3->setDefault(true);
    Command1->setDefault(false);
    setTwipsSize(kWidth, kLargeHeight);
}

void ProgramChoiceDialog::dirChanged(const QString& path) {
    // Replaces whatever was in the field. "c:\tools" becomes "c:\tools\", ready for a program name
    // to be typed after it.
    Text1->setText(core::WithBackslash(path));
}

void ProgramChoiceDialog::fileClicked() {
    // A negative index means that no entry is current, so there is no name to build a path from.
    if (File1->listIndex() < 0) return;
    Text1->setText(core::WithBackslash(Dir1->path()) + File1->hostName(File1->listIndex()));
}

void ProgramChoiceDialog::openOver(controls::Form* owner) {
    Option3D1->setValue(true);
    // The compact size is set before centring, because the centre depends on it. The shift upwards
    // then leaves more room below for the 5820 - 2415 = 3405 twips that the large layout adds.
    compactLayout();
    centerForm();
    move(x(), y() - controls::twipsToPixels(1500));
    showFrom(owner);
    Text1->setFocus();
}

void ProgramChoiceDialog::closeAndReset() {
    hide();
    Text1->clear();
    Option3D1->setValue(true);
    compactLayout();
}

void ProgramChoiceDialog::cancelClicked() { closeAndReset(); }

QString ProgramChoiceDialog::chosenProgram() const {
    // The caption of the first option is the program itself, not a description of it, so text put
    // there ends up in the command line.
    return Option3D1->value() ? Option3D1->caption() : Text1->text();
}

// ---- Form39 ---------------------------------------------------------------------------------

Form39::Form39() : ProgramChoiceDialog(QStringLiteral("View file")) {}

void Form39::openFor(controls::Form* fileManager, const QString& dosPath) {
    file_ = dosPath;
    // Lower case is for display; file_ keeps the path as it was given.
    Label1->setCaption(QStringLiteral("View ") + dosPath.toLower() + QStringLiteral(" in:"));
    Option3D1->setCaption(ChooseViewer(dosPath, core::settings()));
    openOver(fileManager);
}

void Form39::viewClicked() {
    const QString file = WithTrailingDot(file_);
    // Both are read before closeAndReset selects the first option again and empties Text1. `first`
    // is needed later to choose the message.
    const bool first = Option3D1->value();
    const QString program = chosenProgram();
    hide();   // the file manager is enabled and focused
    if (!core::StartWithoutWaiting(ViewerCommandLine(program, file), plat::ShowState::Maximized)) {
        // The first program was picked from the settings, so the advice to configure it fits
        // there; a program the user named gets the plain message.
        if (first)
            plat::MsgBox(QStringLiteral("Can't find ") + program + QStringLiteral(".") +
                             core::G().lineBreak + QStringLiteral("Configure program."),
                         64);
        else
            plat::MsgBox(QStringLiteral("Can't find ") + program + QStringLiteral("."), 64);
    }
    // Also runs after a failed start, so the dialog does not stay open for another try. Hiding it
    // twice does no harm.
    closeAndReset();
}

}  // namespace filemgr
