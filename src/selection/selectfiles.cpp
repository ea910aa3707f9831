/*
 * Changes the selection of a file list it does not own, with the direction fixed for the life of
 * the form by the constructor's flag. The opener hands over the list with setFileList() before
 * showing the form; the handlers then act on it and leave through one shared exit. That exit hides
 * the form instead of destroying it, so the same object can be shown again and starts with an
 * empty field.
 */
#include "selection/selectfiles.h"

namespace selection {

using controls::CommandButton;
using controls::FileListBox;
using controls::Label;
using controls::TextBox;

SelectFilesForm::SelectFilesForm(const QString& caption, bool select) : select_(select) {
    setCaption(caption);
    setTwipsSize(3900, 1800);
    QWidget* b = body();
    Label1 = new Label(QStringLiteral("File-specifications:"), b);
    Label2 = new Label(QStringLiteral("*."), b);
    Text1 = new TextBox(b);
    Command1 = new CommandButton(QStringLiteral("&OK"), b);
    Command2 = new CommandButton(QStringLiteral("&Cancel"), b);
    Command3 = new CommandButton(QStringLiteral("*.*"), b);
    Command2->setCancel(true);

    setTwipsGeometry(Label1, 240, 120, 3000, 270);
    setTwipsGeometry(Label2, 240, 480, 240, 330);
    setTwipsGeometry(Text1, 480, 450, 1200, 330);
    setTwipsGeometry(Command1, 240, 1020, 1080, 390);
    setTwipsGeometry(Command2, 1410, 1020, 1080, 390);
    setTwipsGeometry(Command3, 2580, 1020, 1080, 390);

    connect(Text1, &TextBox::focusIn, Text1, [this] { Text1->selectAll(); });
    connect(Command1, &QPushButton::clicked, this, &SelectFilesForm::okClicked);
    connect(Command2, &QPushButton::clicked, this, &SelectFilesForm::cancelClicked);
    connect(Command3, &QPushButton::clicked, this, &SelectFilesForm::allClicked);
    trimSystemMenu();
    centerForm();
}

void SelectFilesForm::okClicked() {
    // The QPointer turns null when the list is destroyed, and it is null before setFileList();
    // "&OK" then just closes the form.
    if (list_) {
        const QString ext = Text1->text().toLower();
        FileListBox* list = list_;
        // Typed "TXT" has become "txt" here and matches "a.txt".
        list->setSelectedWhere([list, &ext](int i) { return list->list(i).right(3) == ext; },
                               select_);
    }
    finish();
}

void SelectFilesForm::cancelClicked() { finish(); }

void SelectFilesForm::reject() { cancelClicked(); }

void SelectFilesForm::allClicked() {
    if (list_) list_->setAllSelected(select_);
    finish();
}

// Hiding enables the main window again and gives it the focus.
void SelectFilesForm::finish() {
    hide();
    Text1->clear();
}

}  // namespace selection
