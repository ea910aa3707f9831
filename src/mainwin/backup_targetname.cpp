/*
 * Asks for an archive name in a modal dialog and returns it, or an empty string. A name is stored
 * only once core::archiveNameUsable accepts it, so every other way out yields the empty string
 * that BackupZip takes as a cancel.
 */
#include "mainwin/backup_targetname.h"

#include "core/backupjob.h"
#include "core/state.h"
#include "platform/msgbox.h"

namespace mainwin {

using controls::setTwipsGeometry;

FormTargetName::FormTargetName(const QString& sourceDir) {
    setCaption(QStringLiteral("Enter target filename"));
    setTwipsSize(4200, 2100);
    QWidget* b = body();
    const QString prompt = QStringLiteral("Target file not chosen.") + core::G().lineBreak +
                           QStringLiteral("Please enter archive name:");
    // Carriage returns in the line break become line feeds, at which the label starts a new line.
    Label1 = new controls::Label(QString(prompt).replace(u'\r', u'\n'), b);
    Text1 = new controls::TextBox(core::proposeArchiveName(sourceDir), b);
    Command1 = new controls::CommandButton(QStringLiteral("C&ontinue"), b);
    Command2 = new controls::CommandButton(QStringLiteral("&Cancel"), b);
    Command2->setCancel(true);

    setTwipsGeometry(Label1, 240, 120, 3720, 540);
    setTwipsGeometry(Text1, 240, 720, 3720, 330);
    setTwipsGeometry(Command1, 240, 1260, 1560, 390);
    setTwipsGeometry(Command2, 2400, 1260, 1560, 390);

    connect(Command1, &QPushButton::clicked, this, &FormTargetName::continueClicked);
    connect(Command2, &QPushButton::clicked, this, &FormTargetName::cancelClicked);
    trimSystemMenu();
    centerForm();
    Text1->setFocus();
    selectStem();
}

// The part before the last four characters (".zip"); nothing when the text is shorter.
void FormTargetName::selectStem() {
    // "BACKUP.zip" has 10 characters, so the first 6 are selected.
    const int n = int(Text1->text().size()) - 4;
    Text1->select(0, n > 0 ? n : 0);
}

void FormTargetName::continueClicked() {
    const QString name = Text1->text();
    if (!core::archiveNameUsable(name)) {
        plat::MsgBox(QStringLiteral("Illegal filename."), 64);
        // A refused name only gains a missing extension, in any letter case: "a?b" becomes
        // "a?b.zip". It is checked again at the next "C&ontinue".
        if (name.right(4).toLower() != QStringLiteral(".zip"))
            Text1->setText(name + QStringLiteral(".zip"));
        Text1->setFocus();
        selectStem();
        return;
    }
    accepted_ = name;
    hide();
}

void FormTargetName::cancelClicked() {
    accepted_.clear();
    hide();
}

QString AskTargetFilename(QWidget* opener, const QString& sourceDir) {
    FormTargetName dlg(sourceDir);
    dlg.showModal(opener);
    return dlg.acceptedName();
}

}  // namespace mainwin
