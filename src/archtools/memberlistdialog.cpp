/*
 * Lays out the window shared by the member dialogs and writes the picked names to the selection
 * list. The constructor creates and places the controls but connects no button; a derived class
 * does that and fills raw_ together with List1, because list rows serve as indexes into raw_.
 */
#include "memberlistdialog.h"

#include "core/jobs.h"
#include "core/shared.h"
#include "memberlist.h"
#include "platform/msgbox.h"
#include "memberlistbox.h"

namespace archtools {

MemberListDialog::MemberListDialog(const QString& caption, const QString& actionCaption) {
    setCaption(caption);
    setTwipsSize(6390, 5235);
    QWidget* b = body();
    Label2 = new controls::Label(b);
    controls::setTwipsGeometry(Label2, 120, 120, 6150, 255);
    List1 = new MemberListBox(b);
    controls::setTwipsGeometry(List1, 120, 480, 4455, 4215);
    Label1 = new controls::Label(QStringLiteral("0 files selected"), b);
    controls::setTwipsGeometry(Label1, 120, 4800, 4455, 255);
    Command2 = new controls::CommandButton(actionCaption, b);
    controls::setTwipsGeometry(Command2, 4800, 480, 1455, 375);
    Command1 = new controls::CommandButton(QStringLiteral("&Cancel"), b);
    controls::setTwipsGeometry(Command1, 4800, 960, 1455, 375);
    Command1->setCancel(true);
    Command3 = new controls::CommandButton(QStringLiteral("+"), b);
    controls::setTwipsGeometry(Command3, 4800, 1680, 615, 375);
    Command4 = new controls::CommandButton(QStringLiteral("-"), b);
    controls::setTwipsGeometry(Command4, 5640, 1680, 615, 375);

    controls::trimSystemMenu(this);
    controls::centerWidget(this);
}

bool MemberListDialog::writeSelectedMembers(const std::vector<int>& rows) {
    // The names come from raw_, not from the text in List1, so a name shown through the Latin-1
    // fallback still goes out with its listed bytes. Row 2 stands for raw_[2], which holds only
    // while both were filled from the same listing.
    if (writeSelectionList(kSelectionListFile, raw_, rows)) return true;
    core::ErrorBeep();
    plat::MsgBox(QStringLiteral("Can not write c:\\tvn2.tmp!"), 48);
    return false;
}

}  // namespace archtools
