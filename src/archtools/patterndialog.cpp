/*
 * Changes the selection of another dialog's member list by extension or as a whole. openFor stores
 * the list and shows the window; the OK and "*.*" handlers then act on that list, with mode_
 * deciding between selecting and unselecting. The three button handlers end in finish, so the
 * window can be opened again with an empty field.
 */
#include "patterndialog.h"

#include "core/shared.h"
#include "memberlistbox.h"

namespace archtools {

PatternDialog::PatternDialog(Mode mode, QWidget* parent) : controls::Form(parent), mode_(mode) {
    setCaption(mode == Mode::Select ? QStringLiteral("Select files")
                                    : QStringLiteral("Unselect files"));
    setTwipsSize(3870, 1740);
    QWidget* b = body();
    Label1 = new controls::Label(QStringLiteral("File-specifications:"), b);
    controls::setTwipsGeometry(Label1, 120, 120, 2400, 255);
    Label2 = new controls::Label(QStringLiteral("*."), b);
    controls::setTwipsGeometry(Label2, 120, 510, 255, 285);
    Text1 = new controls::TextBox(b);
    controls::setTwipsGeometry(Text1, 390, 480, 1095, 315);
    Command1 = new controls::CommandButton(QStringLiteral("&OK"), b);
    controls::setTwipsGeometry(Command1, 1680, 120, 975, 375);
    Command2 = new controls::CommandButton(QStringLiteral("&Cancel"), b);
    controls::setTwipsGeometry(Command2, 1680, 600, 975, 375);
    Command2->setCancel(true);
    Command3 = new controls::CommandButton(QStringLiteral("*.*"), b);
    controls::setTwipsGeometry(Command3, 2760, 120, 975, 375);

    connect(Command1, &QPushButton::clicked, this, &PatternDialog::okClicked);
    connect(Command2, &QPushButton::clicked, this, &PatternDialog::cancelClicked);
    connect(Command3, &QPushButton::clicked, this, &PatternDialog::allClicked);
    // Entering the field marks its whole text, so typing replaces it.
    connect(Text1, &controls::TextBox::focusIn, Text1, &QLineEdit::selectAll);

    controls::trimSystemMenu(this);
    controls::centerWidget(this);
}

void PatternDialog::openFor(controls::Form* owner, MemberListBox* list) {
    // Set before the window shows, as the button handlers work on this pointer. Each opening
    // replaces it and finish leaves it set, so the list must exist for as long as the dialog is
    // open.
    list_ = list;
    showFrom(owner);
    Text1->setFocus();
}

void PatternDialog::okClicked() {
    if (list_) {
        // extensionMatches raises only the entry's side to capitals, so the field has to be raised
        // here: "txt" becomes "TXT" and then matches "readme.Txt". The predicate below holds this
        // string by reference and must not be kept beyond the call.
        const QString upper = Text1->text().toUpper();
        MemberListBox* list = list_;
        list->setRowsSelectedWhere(
            [list, &upper](int row) { return extensionMatches(list->list(row), upper); },
            mode_ == Mode::Select);
    }
    finish();
}

void PatternDialog::allClicked() {
    if (list_) list_->setAllRowsSelected(mode_ == Mode::Select);
    finish();
}

void PatternDialog::cancelClicked() { finish(); }

// Hiding gives the list's dialog back its state and the focus (the form base's opener rule).
void PatternDialog::finish() {
    // Cancel empties the field too, so a text typed and then dropped does not turn up at the next
    // opening.
    Text1->clear();
    hide();
}

}  // namespace archtools
