// The main window: its controls and their places, the start-up steps, activation with the
// start-up picture, and shut-down.
#include "mainwin/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QStringList>

#include "config/settings.h"
#include "core/driveinfo.h"
#include "core/jobs.h"
#include "core/shared.h"
#include "core/state.h"
#include "mainwin/pictures.h"
#include "mainwin/startuppicture.h"
#include "platform/dospath.h"
#include "platform/msgbox.h"
#include "platform/prefix.h"

namespace mainwin {

using namespace controls;

namespace {

// ---- layout (pixels) -------------------------------------------------------------------------
// The window is 7785 twips (519 pixels) wide. The top strip holds the decoration, the mode
// options and the file-manager button; the four panels share one rectangle below it; the help
// line sits at the bottom of the body.
constexpr QRect kPanelRect(4, 90, 511, 334);
constexpr int kHelpLineHeight = 19;
// Inside a panel: two list columns (source, destination) and a column for the options.
constexpr int kSourceX = 8;
constexpr int kDestX = 154;
constexpr int kListWidth = 140;
constexpr int kOptionsX = 302;
constexpr int kOptionsWidth = 201;
constexpr int kCaptionY = 18;
constexpr int kDriveY = 36;
constexpr int kDirY = 62;
constexpr int kDirHeight = 112;
constexpr int kFileY = 178;
constexpr int kFileHeight = 96;
constexpr int kNameY = 280;
constexpr int kFreeY = 306;
constexpr int kRowHeight = 22;

template <class T>
T* place(T* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setProperty(kControlProperty, true);
    w->setGeometry(x, y, width, height);
    return w;
}

template <class T>
T* make(QWidget* parent, const char* name, const QString& caption, int x, int y, int width,
        int height) {
    return place(new T(caption, parent), name, x, y, width, height);
}

template <class T>
T* make(QWidget* parent, const char* name, int x, int y, int width, int height) {
    return place(new T(parent), name, x, y, width, height);
}

// A background panel of the options column.
Panel3D* optionsBackground(QWidget* parent, const char* name, int y, int height) {
    auto* p = make<Panel3D>(parent, name, kOptionsX, y, kOptionsWidth, height);
    p->setBevelOuter(Panel3D::Bevel::Raised);
    p->setBevelInner(Panel3D::Bevel::Inset);
    return p;
}

// A check box of an options panel, one row each.
Check3D* optionRow(QWidget* parent, const char* name, const char* caption, int row,
                   int indent = 0) {
    return make<Check3D>(parent, name, QString::fromUtf8(caption), 8 + indent, 6 + 20 * row,
                         kOptionsWidth - 14 - indent, 20);
}

CommandButton* panelButton(QWidget* parent, const char* name, const char* caption, int y,
                           int height = 26) {
    return make<CommandButton>(parent, name, QString::fromUtf8(caption), 8, y,
                               kOptionsWidth - 16, height);
}

// A button whose window is not part of this program yet: shown, greyed out.
void greyed(CommandButton* b) { b->setEnabled(false); }

}  // namespace

Form1& form1() { return *controls::instance<Form1>(); }

Form1::Form1() {
    setObjectName(QStringLiteral("Form1"));
    setFrame(Frame::MinimiseAndClose);
    // A fixed size: the controls have fixed places; only the help line changes the height.
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightWithHelpLine));

    buildMenu();
    buildTopControls();
    buildBackupPanel();
    buildZipPanel();
    buildArjPanel();
    buildLhaPanel();

    // Backup mode: "Backup" selected, the archiver options clear and disabled, only the backup
    // panel showing. (Selected before the click steps are connected.)
    Option3D4->setValue(true);
    for (Option3D* o : {Option3D1, Option3D2, Option3D3}) o->setEnabled(false);
    Frame3D2->hide();
    Frame3D3->hide();
    Frame3D5->hide();

    connectPanelEvents();
    connectBackupPanel();
    connectZipPanel();
    connectArjLhaPanels();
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
    greyed(Command9);   // the file manager window comes with the file manager

    Command10 = make<CommandButton>(b, "Command10", QString(), 0, 0, 10, 10);
    Command10->setEnabled(false);
    Command10->hide();

    hl = make<Panel3D>(b, "hl", 2, 0, 515, kHelpLineHeight);
    hl->setBevelOuter(Panel3D::Bevel::Inset);
    hl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    placeHelpLine();
}

void Form1::buildSide(Panel p, bool source, DriveListBox*& drive, DirListBox*& dir,
                      FileListBox*& file) {
    static const char* const kNames[kPanelCount][2][3] = {
        {{"Drive1", "Dir1", "File1"}, {"Drive2", "Dir2", "File2"}},
        {{"Drive4", "Dir4", "File4"}, {"Drive3", "Dir3", "File3"}},
        {{"Drive5", "Dir5", "File5"}, {"Drive6", "Dir6", "File6"}},
        {{"Drive8", "Dir8", "File8"}, {"Drive7", "Dir7", "File7"}},
    };
    QWidget* frame = lists(p).frame;
    const int side = source ? 0 : 1;
    const int x = source ? kSourceX : kDestX;
    auto* caption = make<Label>(frame, source ? "SourceCaption" : "DestinationCaption",
                                source ? QStringLiteral("Source:") : QStringLiteral("Destination:"),
                                x, kCaptionY, kListWidth - 16, 16);
    (source ? SourceCaption : DestinationCaption)[int(p)] = caption;
    drive = make<DriveListBox>(frame, kNames[int(p)][side][0], x, kDriveY, kListWidth, kRowHeight);
    dir = make<DirListBox>(frame, kNames[int(p)][side][1], x, kDirY, kListWidth, kDirHeight);
    file = make<FileListBox>(frame, kNames[int(p)][side][2], x, kFileY, kListWidth, kFileHeight);
}

void Form1::buildBackupPanel() {
    Frame3D1 = make<Frame3D>(body(), "Frame3D1", QStringLiteral("Pkzip:"), kPanelRect.x(),
                             kPanelRect.y(), kPanelRect.width(), kPanelRect.height());
    buildSide(Panel::Backup, true, Drive1, Dir1, File1);
    buildSide(Panel::Backup, false, Drive2, Dir2, File2);
    File1->setMultiSelect(MultiSelect::Simple);
    File2->setPattern(QStringLiteral("*.zip"));

    // Text1 and "*.*" leave room for the "+" mark in front of Text2 (Label10(1)).
    Text1 = make<TextBox>(Frame3D1, "Text1", QStringLiteral("*.*"), kSourceX, kNameY, 100,
                          kRowHeight);
    Command11 = make<CommandButton>(Frame3D1, "Command11", QStringLiteral("*.*"), kSourceX + 104,
                                    kNameY, 28, kRowHeight);
    Text2 = make<TextBox>(Frame3D1, "Text2", QStringLiteral("*.ZIP"), kDestX, kNameY, kListWidth,
                          kRowHeight);
    Label11 = make<Label>(Frame3D1, "Label11", QStringLiteral("0 files selected"), kSourceX,
                          kFreeY, kListWidth, 18);
    Label11->hide();
    Label1 = make<Label>(Frame3D1, "Label1", kDestX, kFreeY, kListWidth, 18);
    Label10[0] = make<Label>(Frame3D1, "Label10", QStringLiteral("+"), kSourceX + kListWidth - 12,
                             kCaptionY, 12, 16);
    Label10[1] = make<Label>(Frame3D1, "Label10", QStringLiteral("+"), kDestX - 12, kNameY + 3,
                             10, 16);
    for (Label* l : Label10) l->hide();

    Panel3D1 = optionsBackground(Frame3D1, "Panel3D1", 16, 196);
    Check3D12 = optionRow(Panel3D1, "Check3D12", "&Multiple files", 0);
    Check3D2 = optionRow(Panel3D1, "Check3D2", "&Delete files after backup", 1);
    Check3D14 = optionRow(Panel3D1, "Check3D14", "Add ZIP &comment", 2);
    Check3D13 = optionRow(Panel3D1, "Check3D13", "&Update archive", 3);
    Check3D11 = optionRow(Panel3D1, "Check3D11", "&Store pathnames", 4);
    Check3D3 = optionRow(Panel3D1, "Check3D3", "&Recurse subdirectories", 5);
    Check3D1 = optionRow(Panel3D1, "Check3D1", "&To multiple disks", 6);
    Check3D4 = optionRow(Panel3D1, "Check3D4", "Format d&isks", 7, 18);
    Check3D5 = optionRow(Panel3D1, "Check3D5", "&Verify backup", 8, 18);
    Check3D11->setValue(1);
    for (Check3D* c : {Check3D11, Check3D1, Check3D4, Check3D5}) c->setEnabled(false);

    Panel3D7 = optionsBackground(Frame3D1, "Panel3D7", 216, 34);
    Command19 = make<CommandButton>(Panel3D7, "Command19", QStringLiteral("+"), 8, 5, 30, 24);
    Command17 = make<CommandButton>(Panel3D7, "Command17", QStringLiteral("-"), 42, 5, 30, 24);
    Command18 = make<CommandButton>(Panel3D7, "Command18", QStringLiteral("More fi&les..."), 76, 5,
                                    kOptionsWidth - 84, 24);
    for (CommandButton* c : {Command19, Command17, Command18}) c->setEnabled(false);

    Panel3D6 = optionsBackground(Frame3D1, "Panel3D6", 254, 72);
    Command2 = make<CommandButton>(Panel3D6, "Command2", QStringLiteral("&Advanced"), 8, 6, 88, 28);
    Command4 = make<CommandButton>(Panel3D6, "Command4", QStringLiteral("&Execute"), 100, 6,
                                   kOptionsWidth - 108, 28);
    Command5 = make<CommandButton>(Panel3D6, "Command5", QStringLiteral("Tra&nsfer path ->>>>"), 8,
                                   40, kOptionsWidth - 16, 26);
}

void Form1::buildZipPanel() {
    Frame3D2 = make<Frame3D>(body(), "Frame3D2", QStringLiteral("Pkunzip:"), kPanelRect.x(),
                             kPanelRect.y(), kPanelRect.width(), kPanelRect.height());
    buildSide(Panel::Zip, true, Drive4, Dir4, File4);
    buildSide(Panel::Zip, false, Drive3, Dir3, File3);
    File4->setPattern(QStringLiteral("*.zip"));
    Text4 = make<TextBox>(Frame3D2, "Text4", QStringLiteral("*.zip"), kSourceX, kNameY, kListWidth,
                          kRowHeight);
    Label4 = make<Label>(Frame3D2, "Label4", kDestX, kFreeY, kListWidth, 18);

    Panel3D2 = optionsBackground(Frame3D2, "Panel3D2", 16, 310);
    Check3D7 = optionRow(Panel3D2, "Check3D7", "Only &newer files", 0);
    Check3D6 = optionRow(Panel3D2, "Check3D6", "&To original subdirectories", 1);
    Check3D15 = optionRow(Panel3D2, "Check3D15", "O&verwrite existing files", 2);
    Check3D6->setValue(1);
    Command6 = panelButton(Panel3D2, "Command6", "&Restore whole file", 80, 30);
    Command1 = panelButton(Panel3D2, "Command1", "Restore &parts of file", 116, 30);
    Command8 = panelButton(Panel3D2, "Command8", "&Advanced", 160);
    Command16 = panelButton(Panel3D2, "Command16", "Tran&sfer path ->>>>", 276);
}

void Form1::buildArjPanel() {
    Frame3D5 = make<Frame3D>(body(), "Frame3D5", QStringLiteral("ARJ:"), kPanelRect.x(),
                             kPanelRect.y(), kPanelRect.width(), kPanelRect.height());
    buildSide(Panel::Arj, true, Drive8, Dir8, File8);
    buildSide(Panel::Arj, false, Drive7, Dir7, File7);
    File8->setPattern(QStringLiteral("*.a*"));
    Text5 = make<TextBox>(Frame3D5, "Text5", QStringLiteral("*.a*"), kSourceX, kNameY, kListWidth,
                          kRowHeight);
    Label5 = make<Label>(Frame3D5, "Label5", kDestX, kFreeY, kListWidth, 18);

    Panel3D4 = optionsBackground(Frame3D5, "Panel3D4", 16, 310);
    Check3D10 = optionRow(Panel3D4, "Check3D10", "Only &newer files", 0);
    Check3D8 = optionRow(Panel3D4, "Check3D8", "&To original subdirectories", 1);
    Check3D8->setValue(1);
    Command13 = panelButton(Panel3D4, "Command13", "&Execute", 80, 30);
    Command14 = panelButton(Panel3D4, "Command14", "&Advanced", 124);
    Command12 = panelButton(Panel3D4, "Command12", "Tran&sfer path ->>>>", 276);
}

void Form1::buildLhaPanel() {
    Frame3D3 = make<Frame3D>(body(), "Frame3D3", QStringLiteral("LHA:"), kPanelRect.x(),
                             kPanelRect.y(), kPanelRect.width(), kPanelRect.height());
    buildSide(Panel::Lha, true, Drive5, Dir5, File5);
    buildSide(Panel::Lha, false, Drive6, Dir6, File6);
    File5->setPattern(QStringLiteral("*.lzh"));
    Text3 = make<TextBox>(Frame3D3, "Text3", QStringLiteral("*.lzh"), kSourceX, kNameY, kListWidth,
                          kRowHeight);
    Label6 = make<Label>(Frame3D3, "Label6", kDestX, kFreeY, kListWidth, 18);

    Panel3D5 = optionsBackground(Frame3D3, "Panel3D5", 16, 310);
    Check3D9 = optionRow(Panel3D5, "Check3D9", "&To original subdirectories", 0);
    Check3D9->setValue(1);
    Command7 = panelButton(Panel3D5, "Command7", "&Execute", 80, 30);
    Command3 = panelButton(Panel3D5, "Command3", "&Advanced", 124);
    Command3->setEnabled(false);
    Command3->hide();
    Command15 = panelButton(Panel3D5, "Command15", "Tran&sfer path ->>>>", 276);
}

PanelLists Form1::lists(Panel p) const {
    switch (p) {
    case Panel::Backup: return {Frame3D1, Drive1, Dir1, File1, Drive2, Dir2, File2, Label1};
    case Panel::Zip: return {Frame3D2, Drive4, Dir4, File4, Drive3, Dir3, File3, Label4};
    case Panel::Lha: return {Frame3D3, Drive5, Dir5, File5, Drive6, Dir6, File6, Label6};
    case Panel::Arj: return {Frame3D5, Drive8, Dir8, File8, Drive7, Dir7, File7, Label5};
    }
    return {};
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
    remembered.sourceDrive = Drive1->drive();
    g.destinationDrive = Drive2->drive();
    remembered.sourceDir = Dir1->path();
    remembered.destinationDir = Dir2->path();
    // 5.
    hl->setCaption(QStringLiteral("Welcome to Tolvane"));
    // 6. Program and Windows directories, each ending in "\".
    g.programDir = core::WithBackslash(QString::fromStdString(plat::programDirectoryDos()));
    g.windowsDir = core::WithBackslash(QString::fromStdString(plat::windowsDirectoryDos()).left(144));
    // 7. An archive on a floppy may span several disks.
    const QChar archiveDrive = Drive2->drive().at(0);
    if (archiveDrive == QLatin1Char('a') || archiveDrive == QLatin1Char('b'))
        Check3D1->setEnabled(true);
    // 8. The settings file.
    readSettingsAtStartup();
    // 9. Both backup lists at the root of the current drive.
    Dir1->setPath(QStringLiteral("\\"));
    Dir2->setPath(QStringLiteral("\\"));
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
    // Closing while a DOS job runs would end the wait under the job and delete its list files:
    // the user is told to wait instead, as every other action is.
    if (core::JobBusy() && !shutDown_) {
        core::ShowJobBusy();
        e->ignore();
        return;
    }
    shutDown();
    e->accept();
}

}  // namespace mainwin
