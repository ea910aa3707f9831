/*
 * Builds and runs the dialog that edits the viewer table, and picks the viewer for a file from
 * such a table. The fields are loaded from the settings on construction and again at each
 * openFrom; the button and reject both end in confirm, which fills in defaults and commits the
 * table. The text fields, core::kViewerFields and the enum in chooseViewer are joined by index
 * alone, so their orders must agree.
 */
#include "config/viewersdialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/viewertable.h"
#include "core/settings.h"
#include "core/shared.h"
#include "platform/msgbox.h"

namespace config {

Form35& viewersDialog() { return *controls::instance<Form35>(); }

Form35::Form35() {
    setCaption(QStringLiteral("File-viewers"));
    auto* top = new QHBoxLayout(body());
    auto* grid = new QGridLayout;
    for (int i = 0; i < kViewerCount; ++i) {
        const core::ViewerField& f = core::kViewerFields[std::size_t(i)];
        Text[i] = new controls::TextBox(body());
        controls::TextBox* field = Text[i];
        connect(field, &controls::TextBox::focusIn, field, [field] { field->selectAll(); });
        if (f.isExtension) {
            // The extension field sits on the row of the self-specified viewer, short.
            Text[i]->setFixedWidth(48);
            // Index 8 lands on row 7, the row of the viewer at index 7, in the column after its
            // browse button.
            grid->addWidget(Text[i], i - 1, 3);
            continue;
        }
        // The extension field takes no row of its own, so later fields move up by one: index 9
        // goes to row 8 and index 10 to row 9.
        int row = i > core::kSelfExtensionField ? i - 1 : i;
        grid->addWidget(new controls::Label(QString::fromLatin1(f.label), body()), row, 0);
        grid->addWidget(Text[i], row, 1);
        Browse[i] = new controls::CommandButton(QStringLiteral(">>"), body());
        Browse[i]->setFixedWidth(36);
        grid->addWidget(Browse[i], row, 2);
        connect(Browse[i], &QPushButton::clicked, this, [this, i] { browseInto(i); });
    }
    top->addLayout(grid, 3);

    auto* right = new QVBoxLayout;
    Drive1 = new controls::DriveListBox(body());
    Dir1 = new controls::DirListBox(body());
    File1 = new controls::FileListBox(body());
    File1->setPattern(QStringLiteral("*.com;*.exe;*.bat"));
    Command1 = new controls::CommandButton(QStringLiteral("&OK"), body());
    Command1->setCancel(true);
    for (QWidget* w : std::initializer_list<QWidget*>{Drive1, Dir1, File1, Command1})
        right->addWidget(w);
    top->addLayout(right, 2);

    new controls::PathBrowser(Drive1, Dir1, File1);
    connect(Command1, &QPushButton::clicked, this, [this] { confirm(); });

    adjustSize();
    controls::trimSystemMenu(this);
    controls::centerWidget(this);
    const std::array<QString, kViewerCount>& table = core::settings().viewers;
    for (int i = 0; i < kViewerCount; ++i) Text[i]->setText(table[i]);
}

void Form35::openFrom(QWidget* opener) {
    // Subdirectories may have come or gone while the dialog was hidden.
    Dir1->refresh();
    const std::array<QString, kViewerCount>& table = core::settings().viewers;
    for (int i = 0; i < kViewerCount; ++i) Text[i]->setText(table[i]);
    showFrom(opener);
}

void Form35::reject() { confirm(); }

// The table takes effect at once for the run; "S&ave and exit" of the configuration dialog
// writes it to the settings file.
void Form35::confirm() {
    hide();
    // Must run before the fields are read below, because it writes the defaults into the text
    // boxes themselves.
    applyDefaults();
    // Start from a copy of the current settings, so that the commit replaces the viewers and
    // carries the other values along.
    core::Settings edited = core::settings();
    for (int i = 0; i < kViewerCount; ++i) edited.viewers[i] = Text[i]->text();
    core::CommitSettings(edited);
}

void Form35::applyDefaults() {
    for (int i = 0; i < kViewerCount; ++i) {
        const core::ViewerField& f = core::kViewerFields[std::size_t(i)];
        if (f.isExtension) {
            QString ext = Text[i]->text().left(3).toUpper();
            Text[i]->setText(ext.isEmpty() ? QString::fromUtf16(f.fallback) : ext);
        } else if (Text[i]->text().isEmpty()) {
            Text[i]->setText(QString::fromUtf16(f.fallback));
        }
    }
}

void Form35::browseInto(int field) {
    QString path = Dir1->path();
    if (!path.endsWith('\\')) path += '\\';
    path += File1->fileName();
    // With no file selected the name is empty and the path still ends in a backslash, as in
    // "c:\tools\". The field is then cleared, and confirm later puts the default into it.
    if (path.endsWith('\\')) {
        Text[field]->clear();
        plat::MsgBox(QStringLiteral("Choose file viewer."), 64);
        return;
    }
    Text[field]->setText(path);
}

QString chooseViewer(const QString& fileToView, const std::array<QString, kViewerCount>& table) {
    enum { Txt, Doc, Pcx, Gif, Other, Xls, Mod, SelfViewer, SelfExt, Hlp, Avi };
    // These are the last three characters, not the part after the dot: "readme.c" gives "e.c" and
    // so falls to Other.
    const QString ext = fileToView.right(3).toLower();
    auto is = [&ext](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (ext == QLatin1String(n)) return true;
        return false;
    };
    QString viewer = table[Other];
    if (is({"txt"})) viewer = table[Txt];
    if (is({"doc", "dok"})) viewer = table[Doc];
    if (is({"pcx", "bmp"})) viewer = table[Pcx];
    if (is({"tif", "jpg", "iff", "wpg", "gif", "tga", "wmf"})) viewer = table[Gif];
    if (is({"xls"})) viewer = table[Xls];
    if (is({"mod", "s3m"})) viewer = table[Mod];
    if (is({"hlp"})) viewer = table[Hlp];
    // The place of this test sets its rank: a self-specified "TXT" overrides table[Txt], while for
    // "AVI" the next line wins.
    if (ext == table[SelfExt].toLower()) viewer = table[SelfViewer];
    if (is({"wav", "avi", "mid"})) viewer = table[Avi];
    return viewer;
}

}  // namespace config
