/*
 * Lets the user gather file specifications by typing or browsing, and hands them out as strings. A
 * drive change sets the directory list, whose change sets the file list, whose clicks fill the
 * text field that Add puts into the list. The entries live in the list box itself, so its count
 * decides both the caption and which buttons are enabled, and each change made here to the list
 * updates both. OK merely hides the form and keeps the entries, while a close that is not refused
 * empties them.
 */
#include "selection/morefiles.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/jobs.h"
#include "core/shared.h"
#include "platform/msgbox.h"
#include "selection/savedlistdialogs.h"

namespace selection {

// Exactly 1 takes the singular; 0 reads as a plural, just like 2.
QString countCaption(int count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" filespecification choosen")
                                                : QStringLiteral(" filespecifications choosen"));
}

MoreFilesDialog& moreFilesDialog() { return *controls::instance<MoreFilesDialog>(); }

// A dialog that is not loaded counts as an empty list, and instance() is not called just to find
// that out.
QStringList moreFilesEntries() {
    if (!controls::isLoaded<MoreFilesDialog>()) return {};
    return moreFilesDialog().entries();
}

MoreFilesDialog::MoreFilesDialog() {
    setCaption(QStringLiteral("More files"));
    auto* top = new QHBoxLayout(body());

    auto* left = new QVBoxLayout;
    Label1 = new controls::Label(QStringLiteral("File-specifications:"), body());
    List1 = new controls::ListBox(body());
    Label2 = new controls::Label(countCaption(0), body());
    Text8 = new controls::TextBox(body());
    left->addWidget(Label1);
    left->addWidget(List1, 1);
    left->addWidget(Label2);
    left->addWidget(Text8);
    top->addLayout(left, 3);

    auto* browse = new QGridLayout;
    Drive1 = new controls::DriveListBox(body());
    Dir1 = new controls::DirListBox(body());
    File1 = new controls::FileListBox(body());
    browse->addWidget(Drive1, 0, 0);
    browse->addWidget(Dir1, 1, 0);
    browse->addWidget(File1, 0, 1, 2, 1);
    top->addLayout(browse, 3);

    auto* buttons = new QVBoxLayout;
    Command9 = new controls::CommandButton(QStringLiteral("&Add"), body());
    Command10 = new controls::CommandButton(QStringLiteral("&Remove"), body());
    Command2 = new controls::CommandButton(QStringLiteral("&Clear"), body());
    Command4 = new controls::CommandButton(QStringLiteral("&Save..."), body());
    Command3 = new controls::CommandButton(QStringLiteral("&Load..."), body());
    Command1 = new controls::CommandButton(QStringLiteral("&OK"), body());
    for (auto* b : {Command9, Command10, Command2, Command4, Command3}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(Command1);
    top->addLayout(buttons);

    // Set once by hand, because the handler that keeps File1 on the directory of Dir1 is connected
    // only further down.
    File1->setPath(Dir1->path());
    connect(Command9, &QPushButton::clicked, this, [this] { add(); });
    connect(Command10, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(Command2, &QPushButton::clicked, this, [this] { clearList(); });
    connect(Command4, &QPushButton::clicked, this, [this] { save(); });
    connect(Command3, &QPushButton::clicked, this, [this] { load(); });
    connect(Command1, &QPushButton::clicked, this, [this] { confirm(); });
    connect(File1, &controls::ListBase::clicked, this, [this] { Text8->setText(fileListEntry()); });
    // A double click adds the entry at once and leaves it in the text field, whereas add() clears
    // the field.
    connect(File1, &controls::ListBase::doubleClicked, this, [this] {
        Text8->setText(fileListEntry());
        List1->addItem(Text8->text());
        UpdateMoreFilesButtons();
        updateCountCaption();
    });
    connect(Dir1, &controls::DirListBox::changed, this, [this] { File1->setPath(Dir1->path()); });
    connect(Drive1, &controls::DriveListBox::changed, this, [this] {
        // If the directory list cannot go to the chosen drive, the drive box is set back from the
        // path Dir1 reports, so that the two agree again.
        if (!Dir1->setPath(Drive1->drive())) Drive1->setDrive(Dir1->path());
    });
    connect(Text8, &controls::TextBox::focusIn, Text8, [this] { Text8->selectAll(); });

    UpdateMoreFilesButtons();
    adjustSize();
    controls::trimSystemMenu(this);
    controls::centerWidget(this);
}

// After OK the dialog was only hidden and may still hold entries, so caption and buttons are
// worked out again from the list before it shows.
void MoreFilesDialog::openFrom(QWidget* opener) {
    updateCountCaption();
    UpdateMoreFilesButtons();
    showFrom(opener);
}

QStringList MoreFilesDialog::entries() const {
    QStringList out;
    for (int i = 0; i < List1->listCount(); ++i) out << List1->list(i);
    return out;
}

void MoreFilesDialog::clearEntries() {
    List1->clear();
    updateCountCaption();
    UpdateMoreFilesButtons();
}

// Remove depends on the list having entries, not on one being selected; removeSelected() deals
// with a missing selection itself.
void MoreFilesDialog::UpdateMoreFilesButtons() {
    const bool any = List1->listCount() > 0;
    Command10->setEnabled(any);
    Command2->setEnabled(any);
    Command4->setEnabled(any);
}

void MoreFilesDialog::updateCountCaption() { Label2->setCaption(countCaption(List1->listCount())); }

// A root path already ends in a backslash: "c:\" and "a.txt" give "c:\a.txt", while "c:\dir" gets
// one added and gives "c:\dir\a.txt".
QString MoreFilesDialog::fileListEntry() const {
    QString dir = File1->path();
    if (!dir.endsWith('\\')) dir += '\\';
    return dir + File1->fileName();
}

void MoreFilesDialog::add() {
    List1->addItem(Text8->text());
    Text8->clear();
    updateCountCaption();
    UpdateMoreFilesButtons();
}

void MoreFilesDialog::removeSelected() {
    const int index = List1->listIndex();
    // The index is checked because the button is enabled even with nothing selected; that case
    // beeps and leaves the list as it was.
    if (index >= 0 && index < List1->listCount()) {
        List1->removeItem(index);
        updateCountCaption();
    } else {
        core::ErrorBeep();
    }
    UpdateMoreFilesButtons();
    List1->setFocus();
}

// Sets directly what the two update methods would work out for a count of 0; the text field keeps
// its content.
void MoreFilesDialog::clearList() {
    List1->clear();
    Label2->setCaption(countCaption(0));
    Command2->setEnabled(false);
    Command10->setEnabled(false);
    Command4->setEnabled(false);
}

void MoreFilesDialog::save() {
    if (List1->listCount() == 0) {
        plat::MsgBox(QStringLiteral("Nothing to save"), 64);
        return;
    }
    SaveListDialog dlg(*this);
    dlg.showModal(this);
}

void MoreFilesDialog::load() {
    LoadListDialog dlg(*this);
    dlg.showModal(this);
}

// Hiding does not pass through closeEvent(), so discard() does not run and the entries are still
// there at the next openFrom().
void MoreFilesDialog::confirm() { hide(); }

void MoreFilesDialog::closeEvent(QCloseEvent* e) {
    if (refuseClose(e)) return;   // a dialog of its own is open: the list stays
    controls::Form::closeEvent(e);
    discard();
}

// What unloading the dialog leaves: a fresh dialog, an empty list, an empty text field.
void MoreFilesDialog::discard() {
    List1->clear();
    Text8->clear();
    updateCountCaption();
    UpdateMoreFilesButtons();
}

}  // namespace selection
