/*
 * Shows the program's settings for editing and stores them when the user saves. openFrom() fills
 * the location fields and the compression choice from core::settings() each time. saveAndExit()
 * tidies the fields, writes the settings file and, only once that has succeeded, commits the
 * values to the running program and replaces a PIF file in the Windows directory. The check boxes
 * follow committed settings through settingsChanged instead. kLocationLines ties the seven
 * locations to settings and locations() ties them to controls; both have to agree with the rows
 * made in buildControls().
 */
#include "config/configdialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "config/editordialog.h"
#include "config/settingsfile.h"
#include "config/viewersdialog.h"
#include "core/shared.h"
#include "core/state.h"
#include "platform/fileops.h"
#include "platform/msgbox.h"

namespace config {

namespace {

// Lines 2..8 of the settings file: which field and which setting, in file order.
struct LocationLine {
    // Pointers to members let one table serve both ways: openFrom() copies each setting into its
    // field, saveAndExit() copies the field back.
    controls::TextBox* ConfigDialog::*field;
    QString core::Settings::*setting;
};
// The numbers of the fields do not follow the order: Text1 comes third and belongs to PKZIPFIX. A
// wrong pair would show and save one program's directory as another's.
const LocationLine kLocationLines[] = {
    {&ConfigDialog::Text2, &core::Settings::pkzipDir},
    {&ConfigDialog::Text3, &core::Settings::pkunzipDir},
    {&ConfigDialog::Text1, &core::Settings::pkzipfixDir},
    {&ConfigDialog::Text6, &core::Settings::zip2exeDir},
    {&ConfigDialog::Text4, &core::Settings::lhaDir},
    {&ConfigDialog::Text5, &core::Settings::arjDir},
    {&ConfigDialog::Text7, &core::Settings::zipCommentDir},
};

}  // namespace

ConfigDialog& configDialog() { return *controls::instance<ConfigDialog>(); }

ConfigDialog::ConfigDialog() {
    setCaption(QStringLiteral("Configuration"));
    buildControls();
    connectEvents();
    adjustSize();
    controls::trimSystemMenu(this);
    controls::centerWidget(this);
    Dir1->setPath(QStringLiteral("\\"));
    File1->setPath(Dir1->path());
    followCheckBoxSettings(core::settings());
    connect(&core::settingsNotifier(), &core::SettingsNotifier::settingsChanged, this,
            &ConfigDialog::followCheckBoxSettings);
}

// The two check boxes keep what the user left in them, even after "&Cancel configuration";
// only a committed change of their settings (the settings file read, a save) sets them anew.
void ConfigDialog::followCheckBoxSettings(const core::Settings& now) {
    // Compared with the last committed value, not with the box. Say 1 was committed and the user
    // clears the box and cancels: a commit that still has 1 leaves it clear, while one with 0
    // counts as a change and sets the box anew. A value other than 1 shows as off.
    if (now.fullScreen != shownFullScreen_) Check3D1->setValue(now.fullScreen == 1 ? 1 : 0);
    if (now.helpLine != shownHelpLine_) Check3D2->setValue(now.helpLine == 1 ? 1 : 0);
    shownFullScreen_ = now.fullScreen;
    shownHelpLine_ = now.helpLine;
}

void ConfigDialog::buildControls() {
    auto* top = new QHBoxLayout(body());

    // Left column: the seven locations and the browsing lists.
    Frame3D2 = new controls::Frame3D(QStringLiteral("Location of:"), body());
    auto* grid = new QGridLayout(Frame3D2);
    // The three arrays run in parallel, in the order of kLocationLines: index 2 makes the row
    // "PkZipfix.exe" with Text1 and Command3. The last two hold addresses of members, so the loop
    // fills in the members themselves.
    const char* labels[] = {"PkZip.exe", "PkUnzip.exe", "PkZipfix.exe", "ZIP2EXE.exe",
                            "LHA.exe",   "ARJ.exe",     "ZIP-comment directory"};
    controls::TextBox** fields[] = {&Text2, &Text3, &Text1, &Text6, &Text4, &Text5, &Text7};
    controls::CommandButton** buttons[] = {&Command4, &Command5, &Command3, &Command9,
                                           &Command6, &Command7, &Command11};
    for (int i = 0; i < 7; ++i) {
        grid->addWidget(new controls::Label(QString::fromLatin1(labels[i]), Frame3D2), i, 0);
        *fields[i] = new controls::TextBox(Frame3D2);
        grid->addWidget(*fields[i], i, 1);
        *buttons[i] = new controls::CommandButton(QStringLiteral(">>"), Frame3D2);
        (*buttons[i])->setFixedWidth(36);
        grid->addWidget(*buttons[i], i, 2);
    }
    Drive1 = new controls::DriveListBox(body());
    Dir1 = new controls::DirListBox(body());
    File1 = new controls::FileListBox(body());
    // The file list only shows which programs a directory holds; the ">>" buttons take the path of
    // Dir1, not the highlighted file.
    File1->setPattern(QStringLiteral("*.com;*.exe"));
    auto* lists = new QGridLayout;
    lists->addWidget(Drive1, 0, 0);
    lists->addWidget(Dir1, 1, 0);
    lists->addWidget(File1, 0, 1, 2, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(Frame3D2);
    left->addLayout(lists);
    top->addLayout(left, 3);

    // Right column: compression, the two check boxes, the buttons.
    auto* right = new QVBoxLayout;
    Frame3D1 = new controls::Frame3D(QStringLiteral("Compression ratio"), body());
    auto* comp = new QVBoxLayout(Frame3D1);
    Option3D1 = new controls::Option3D(QStringLiteral("N&o compression"), Frame3D1);
    Option3D2 = new controls::Option3D(QStringLiteral("&Super fast"), Frame3D1);
    Option3D3 = new controls::Option3D(QStringLiteral("&Fast"), Frame3D1);
    Option3D4 = new controls::Option3D(QStringLiteral("&Normal"), Frame3D1);
    Option3D5 = new controls::Option3D(QStringLiteral("&Extra"), Frame3D1);
    for (auto* o : {Option3D1, Option3D2, Option3D3, Option3D4, Option3D5}) comp->addWidget(o);
    right->addWidget(Frame3D1);
    Check3D1 = new controls::Check3D(QStringLiteral("&Use full-screen"), body());
    Check3D2 = new controls::Check3D(QStringLiteral("Show &help line"), body());
    right->addWidget(Check3D1);
    right->addWidget(Check3D2);
    right->addStretch();
    Command10 = new controls::CommandButton(QStringLiteral("E&ditor..."), body());
    Command8 = new controls::CommandButton(QStringLiteral("&File-viewers..."), body());
    Command2 = new controls::CommandButton(QStringLiteral("&Cancel configuration"), body());
    Command2->setCancel(true);
    Command1 = new controls::CommandButton(QStringLiteral("S&ave and exit"), body());
    for (auto* b : {Command10, Command8, Command2, Command1}) right->addWidget(b);
    top->addLayout(right, 1);
}

void ConfigDialog::connectEvents() {
    for (const Location& loc : locations()) {
        // Copied out of loc, as the vector from locations() is gone after the loop while the
        // lambdas go on using the pointer.
        controls::TextBox* field = loc.field;
        connect(loc.browse, &QPushButton::clicked, this, [this, field] { browseInto(field); });
        connect(field, &controls::TextBox::focusIn, field, [field] { field->selectAll(); });
    }
    new controls::PathBrowser(Drive1, Dir1, File1);
    connect(File1, &controls::ListBase::doubleClicked, this, [this] {
        Dir1->refresh();
        File1->refresh();
    });
    connect(Command10, &QPushButton::clicked, this, [this] { openEditor(); });
    connect(Command8, &QPushButton::clicked, this, [this] { openViewers(); });
    connect(Command2, &QPushButton::clicked, this, [this] { cancelConfiguration(); });
    connect(Command1, &QPushButton::clicked, this, [this] { saveAndExit(); });
}

// The flag decides how saveAndExit() stores a path: the six program directories end in a
// backslash, the ZIP-comment directory does not.
std::vector<ConfigDialog::Location> ConfigDialog::locations() const {
    return {{Text2, Command4, true}, {Text3, Command5, true}, {Text1, Command3, true},
            {Text6, Command9, true}, {Text4, Command6, true}, {Text5, Command7, true},
            {Text7, Command11, false}};
}

void ConfigDialog::browseInto(controls::TextBox* field) {
    field->setText(core::WithBackslash(Dir1->path()));
}

controls::Option3D* ConfigDialog::compressionOption(int level) const {
    controls::Option3D* options[] = {Option3D1, Option3D2, Option3D3, Option3D4, Option3D5};
    return level >= 0 && level <= 4 ? options[level] : nullptr;
}

int ConfigDialog::selectedCompression() const {
    for (int level = 0; level <= 4; ++level)
        if (compressionOption(level)->value()) return level;
    return -1;
}

// A level outside 0 to 4 clears all five options. selectedCompression() then returns -1, and a
// save leaves the level as it was: with 7 in the settings nothing is selected, and 7 stays unless
// the user picks an option.
void ConfigDialog::selectCompression(int level) {
    if (controls::Option3D* o = compressionOption(level)) {
        o->setValue(true);
        return;
    }
    for (int l = 0; l <= 4; ++l) compressionOption(l)->setValue(false);
}

void ConfigDialog::openFrom(QWidget* opener) {
    // Directories may have changed on disk while the dialog was hidden. The fields are filled anew
    // below, so cancelConfiguration() has no edits to undo there and only hides the dialog.
    Dir1->refresh();
    const core::Settings& now = core::settings();
    for (const LocationLine& line : kLocationLines) (this->*line.field)->setText(now.*line.setting);
    selectCompression(now.compression);
    showFrom(opener);
}

bool ConfigDialog::saveAndExit() {
    const core::ProgramState& g = core::G();
    // Steps 1 and 2: the fields as they will be stored.
    for (const Location& loc : locations()) {
        QString t = loc.field->text();
        // "c:\dos" becomes "c:\dos\" for a program, while "c:\txt\" becomes "c:\txt" for the ZIP
        // comments. The result goes back into the field, because the settings are filled from the
        // fields further down.
        if (loc.isProgram) t = core::WithBackslash(t);
        else if (t.endsWith('\\')) t.chop(1);
        loc.field->setText(t);
    }
    const int level = selectedCompression();

    // The copy the dialog edits: the settings of the run with the dialog's fields.
    core::Settings v = currentSettings();
    for (const LocationLine& line : kLocationLines) v.*line.setting = (this->*line.field)->text();
    if (level >= 0) v.compression = level;
    v.fullScreen = Check3D1->value();
    v.helpLine = Check3D2->value();

    // Step 6 comes first here: a file that cannot be written leaves everything as it was and
    // the dialog open, so the user can correct the cause and save again, or cancel.
    QString why;
    if (!writeSettingsFile(v, &why)) {
        plat::MsgBox(QStringLiteral("Can't write the settings file ") + settingsFileDosPath() +
                         QStringLiteral(".") + g.lineBreak + why + g.lineBreak +
                         QStringLiteral("The configuration has not been saved."),
                     48);
        return false;
    }

    // Steps 3 to 5: the run takes the new values (the main window follows settingsChanged).
    if (level >= 0) core::session().compression = level;
    core::CommitSettings(v);

    // Steps 7 to 9; errors are ignored from here on.
    const std::string pif = (g.windowsDir + QStringLiteral("tvndexin.pif")).toStdString();
    if (v.fullScreen == 1) plat::deleteFile(pif);
    const QString rpf = v.fullScreen == 1 ? QStringLiteral("tolvan-f.rpf") : QStringLiteral("tolvan-w.rpf");
    plat::copyFile((g.programDir + rpf).toStdString(), pif);

    // Step 10.
    hide();
    return true;
}

void ConfigDialog::cancelConfiguration() { hide(); }

void ConfigDialog::openViewers() { viewersDialog().openFrom(this); }

void ConfigDialog::openEditor() {
    // A local object, destroyed on return, so showModal() has to last until the editor dialog is
    // closed.
    EditorDialog dlg;
    dlg.showModal(this);
}

}  // namespace config
