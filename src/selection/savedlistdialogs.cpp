/*
 * Builds the two dialogs that store the "More files" entries as a named list and bring one back,
 * and does the file work behind their buttons. A name is joined to the program directory to make a
 * DOS path, which is resolved to a host path before reading or writing. Saving formats the entries
 * and hands the bytes to an atomic write; loading parses the bytes and appends the items to the
 * MoreFilesDialog. Both dialogs hold that one by reference, so it must outlive them.
 */
#include "selection/savedlistdialogs.h"

#include <QFile>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/atomicwrite.h"
#include "core/shared.h"
#include "core/state.h"
#include "platform/dospath.h"
#include "platform/fileops.h"
#include "platform/msgbox.h"
#include "selection/morefiles.h"
#include "selection/savedlist.h"

namespace selection {

namespace {

void info(const char* text) { plat::MsgBox(QString::fromLatin1(text), 64); }

// The program directory as the file lists take it ("c:\tolvane").
QString programDirForList() {
    QString dir = core::G().programDir;
    // Drops a trailing backslash except from a drive root: "c:\tolvane\" loses it, while "c:\"
    // with its three characters keeps it.
    if (dir.endsWith('\\') && dir.size() > 3) dir.chop(1);
    return dir;
}

// Host path for a DOS path whose last piece need not exist yet; empty when unreachable.
QString hostPathFor(const QString& dosPath) {
    plat::Resolved r = plat::DosWorld::instance().resolve(dosPath.toStdString());
    // FileNotFound passes because a list saved for the first time does not exist yet. When
    // loading, a missing file is therefore noticed only by QFile::open().
    if (!r.ok() && r.error != plat::DosError::FileNotFound) return {};
    return QString::fromStdString(r.host.string());
}

bool writeSavedList(const QString& name, const QStringList& entries) {
    const QString host = hostPathFor(savedListDosPath(name));
    if (host.isEmpty()) return false;
    return core::writeFileAtomically(host.toStdString(), formatSavedList(entries));
}

controls::FileListBox* makeSavFileList(QWidget* parent) {
    auto* files = new controls::FileListBox(parent);
    files->setPattern(QStringLiteral("*.sav"));
    files->setPath(programDirForList());
    return files;
}

// trimSystemMenu and centerWidget, as every dialog does when it is loaded.
void finishLoading(controls::Form* form) {
    // The size has to be settled before the form is centred, since the centred position depends on
    // it.
    form->adjustSize();
    controls::trimSystemMenu(form);
    controls::centerWidget(form);
}

}  // namespace

// Joined without a separator, so programDir must end in a backslash; programDirForList() takes it
// off again for the list boxes.
QString savedListDosPath(const QString& name) { return core::G().programDir + name; }

bool deleteSavedList(controls::FileListBox* files) {
    const QString name = files->fileName();
    if (name.isEmpty()) {
        info("No file selected");
        return false;
    }
    if (plat::MsgBox(QStringLiteral("Are you sure you want to delete ") + name, 49) == plat::IDCANCEL)
        return false;
    // A failure of whatever kind gets the same message, and the false result tells the dialogs to
    // leave their state alone.
    const bool ok = plat::deleteFile(savedListDosPath(name).toStdString()) == plat::DosError::None;
    if (!ok) info("Illegal filename");
    return ok;
}

// --- "Save filelist" ------------------------------------------------------------------------

SaveListDialog::SaveListDialog(MoreFilesDialog& list) : list_(list) {
    setCaption(QStringLiteral("Save filelist"));
    auto* top = new QHBoxLayout(body());
    auto* left = new QVBoxLayout;
    // The starting text ".sav" passes isSavedListName() but not hasBaseName(), so pressing "&Save"
    // at once is refused.
    Text1 = new controls::TextBox(QStringLiteral(".sav"), body());
    Label1 = new controls::Label(QStringLiteral("*.sav"), body());
    File1 = makeSavFileList(body());
    left->addWidget(Text1);
    left->addWidget(Label1);
    left->addWidget(File1);
    top->addLayout(left);
    auto* buttons = new QVBoxLayout;
    Command1 = new controls::CommandButton(QStringLiteral("&Save"), body());
    Command3 = new controls::CommandButton(QStringLiteral("&Delete file"), body());
    Command2 = new controls::CommandButton(QStringLiteral("&Cancel"), body());
    for (auto* b : {Command1, Command3, Command2}) buttons->addWidget(b);
    buttons->addStretch();
    top->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, [this] { save(); });
    connect(Command3, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(Command2, &QPushButton::clicked, this, [this] { hide(); });
    // save() reads the name from Text1 and not from File1, so a click has to copy it there first.
    connect(File1, &controls::ListBase::clicked, this, [this] { Text1->setText(File1->fileName()); });
    connect(File1, &controls::ListBase::doubleClicked, this, [this] { save(); });
    // Typing replaces the name and keeps ".sav"; a name shorter than four selects nothing.
    connect(Text1, &controls::TextBox::focusIn, this, [this] {
        Text1->setSelStart(0);
        // For "evening.sav", 11 characters long, the first 7 are selected. ".sav" alone gives a
        // length of 0.
        if (Text1->text().size() >= 4) Text1->setSelLength(Text1->text().size() - 4);
    });
    finishLoading(this);
}

bool SaveListDialog::save() {
    const QString name = Text1->text();
    // A wrong ending resets the field to ".sav"; the failures further down leave the typed name
    // for correction.
    if (!isSavedListName(name)) {
        info("Illegal filename");
        Text1->setText(QStringLiteral(".sav"));
        return false;
    }
    // The write happens inside this condition and after the base name test, so a refused name
    // never reaches the disk.
    if (!hasBaseName(name) || !writeSavedList(name, list_.entries())) {
        info("Illegal filename");
        return false;
    }
    File1->refresh();
    hide();
    return true;
}

void SaveListDialog::deleteSelected() {
    if (!deleteSavedList(File1)) return;
    Text1->setText(QStringLiteral(".sav"));
    File1->refresh();
}

// --- "Load filelist" ------------------------------------------------------------------------

LoadListDialog::LoadListDialog(MoreFilesDialog& list) : list_(list) {
    setCaption(QStringLiteral("Load filelist"));
    auto* top = new QHBoxLayout(body());
    auto* left = new QVBoxLayout;
    Label1 = new controls::Label(QStringLiteral("*.sav"), body());
    File1 = makeSavFileList(body());
    Label2 = new controls::Label(body());
    left->addWidget(Label1);
    left->addWidget(File1);
    left->addWidget(Label2);
    top->addLayout(left);
    auto* buttons = new QVBoxLayout;
    Command1 = new controls::CommandButton(QStringLiteral("&Load"), body());
    Command3 = new controls::CommandButton(QStringLiteral("&Delete file"), body());
    Command2 = new controls::CommandButton(QStringLiteral("&Cancel"), body());
    for (auto* b : {Command1, Command3, Command2}) buttons->addWidget(b);
    buttons->addStretch();
    top->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, [this] { load(); });
    connect(Command3, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(Command2, &QPushButton::clicked, this, [this] { hide(); });
    connect(File1, &controls::ListBase::clicked, this, [this] { Label2->setCaption(File1->fileName()); });
    connect(File1, &controls::ListBase::doubleClicked, this, [this] { load(); });
    finishLoading(this);
}

bool LoadListDialog::load() {
    // The name comes from Label2, which the click handler fills, and not from the selection in
    // File1.
    const QString name = Label2->caption();
    if (name.isEmpty()) {
        info("No file selected");
        return false;
    }
    const QString host = hostPathFor(savedListDosPath(name));
    QFile in(host);
    // The file has to open before the question about clearing is asked, so a failure here leaves
    // the current entries untouched.
    if (host.isEmpty() || !in.open(QIODevice::ReadOnly)) {
        info("Error");
        return false;
    }
    // Any answer but IDYES keeps the old entries and the loaded ones are added to them. An empty
    // list needs no question.
    if (list_.entryCount() > 0 &&
        plat::MsgBox(QStringLiteral("Clear the old list ?"), 36) == plat::IDYES)
        list_.clearEntries();
    QStringList items;
    const QByteArray bytes = in.readAll();
    // readAll() cannot tell an error by its return value, hence the look at error(). After a read
    // error the parser is skipped and `items` stays empty.
    const bool complete = in.error() == QFileDevice::NoError && readSavedListItems(bytes, &items);
    in.close();
    // Items read before a premature end are kept: a file with two entries but no closing empty
    // line adds both, then shows "Error" and leaves the dialog open. The buttons and the count are
    // therefore updated before `complete` is tested.
    for (const QString& item : items) list_.appendEntry(item);
    list_.UpdateMoreFilesButtons();
    list_.updateCountCaption();
    if (!complete) {
        info("Error");
        return false;
    }
    hide();
    return true;
}

void LoadListDialog::deleteSelected() {
    // Cancelled or refused: the list stays as it is, with the user's choice still selected.
    if (deleteSavedList(File1)) File1->refresh();
}

}  // namespace selection
