/*
 * Lets the user choose between the internal editor and an outside command, and commits the choice
 * to the running settings without writing the settings file. The constructor shows the present
 * setting first and connects the signals afterwards; from then on, browsing or typing selects the
 * external option. Both "&OK" and a double click on a file end in confirm, while "&Cancel" just
 * hides the dialog.
 */
#include "config/editordialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/shared.h"
#include "core/settings.h"

namespace config {

EditorDialog::EditorDialog() {
    setCaption(QStringLiteral("Editor configuration"));
    auto* top = new QVBoxLayout(body());
    Option3D1 = new controls::Option3D(QStringLiteral("Use &internal editor"), body());
    Option3D2 = new controls::Option3D(QStringLiteral("Use &external editor"), body());
    Text1 = new controls::TextBox(body());
    top->addWidget(Option3D1);
    top->addWidget(Option3D2);
    top->addWidget(Text1);
    Drive1 = new controls::DriveListBox(body());
    Dir1 = new controls::DirListBox(body());
    File1 = new controls::FileListBox(body());
    File1->setPattern(QStringLiteral("*.exe;*.com"));
    Label1 = new controls::Label(QStringLiteral("*.exe, *.com"), body());
    auto* lists = new QGridLayout;
    lists->addWidget(Drive1, 0, 0);
    lists->addWidget(Dir1, 1, 0);
    lists->addWidget(Label1, 0, 1);
    lists->addWidget(File1, 1, 1);
    top->addLayout(lists);
    auto* buttons = new QHBoxLayout;
    Command1 = new controls::CommandButton(QStringLiteral("&OK"), body());
    Command2 = new controls::CommandButton(QStringLiteral("&Cancel"), body());
    Command2->setCancel(true);
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    top->addLayout(buttons);

    adjustSize();
    controls::trimSystemMenu(this);
    controls::centerWidget(this);

    // Opening: the root of the current drive, then the option of the present setting.
    Dir1->setPath(QStringLiteral("\\"));
    // These paths are set before any signal is connected. With the connections made first, filling
    // the lists could select the external editor although the setting is internal.
    File1->setPath(Dir1->path());
    const QString& editor = core::settings().editor;
    if (core::settings().internalEditor()) {
        Option3D1->setValue(true);
    } else {
        Option3D2->setValue(true);
        // Text1 is filled only for an outside editor; with the internal one it starts empty.
        Text1->setText(editor);
    }

    // Browsing for a program chooses the outside editor.
    auto external = [this] { Option3D2->setValue(true); };
    auto* browser = new controls::PathBrowser(Drive1, Dir1, File1);
    connect(browser, &controls::PathBrowser::changed, this, external);
    connect(Drive1, &controls::DriveListBox::changed, this, external);
    // Any edit counts, even emptying the field; confirm then turns the empty command back into the
    // internal editor.
    connect(Text1, &QLineEdit::textChanged, this, external);
    connect(File1, &controls::ListBase::clicked, this, [this] { fileClicked(); });
    connect(File1, &controls::ListBase::doubleClicked, this, [this] {
        // Text1 is filled again before confirming, so the commit holds the double-clicked file
        // whatever was typed before.
        fileClicked();
        confirm();
    });
    connect(Command1, &QPushButton::clicked, this, [this] { confirm(); });
    connect(Command2, &QPushButton::clicked, this, [this] { hide(); });
}

void EditorDialog::fileClicked() {
    Option3D2->setValue(true);
    QString path = Dir1->path();
    // A root such as "C:\" already ends in a backslash, while "C:\UTIL" needs one before the file
    // name.
    if (!path.endsWith('\\')) path += '\\';
    Text1->setText(path + File1->fileName());
}

void EditorDialog::confirm() {
    // Only a truly empty text falls back to the internal editor; a blank is kept as a command.
    if (Option3D2->value() && Text1->text().isEmpty()) Option3D1->setValue(true);
    // The commit takes a whole settings object, so the copy carries the other values along
    // unchanged.
    core::Settings edited = core::settings();
    edited.editor = Option3D1->value() ? QString::fromLatin1(core::kInternalEditor) : Text1->text();
    core::CommitSettings(edited);
    hide();
}

}  // namespace config
