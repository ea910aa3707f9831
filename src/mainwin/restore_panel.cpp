/*
 * Builds a restore panel from a table and runs its restore. A RestorePanelLayout supplies the
 * control names, help texts and archiver; the constructor creates both sides, the name field and
 * the options column, then connects the rules between them. Controls a layout leaves unnamed stay
 * null, and the later methods test for that. On execute, the state of the controls and the
 * session's password and sort order are gathered into core::RestoreOptions and handed to
 * core::RunRestore; success leads to fresh lists and the restored signal.
 */
#include "mainwin/restore_panel.h"

#include "core/settings.h"
#include "mainwin/password_dialog.h"

namespace mainwin {

using namespace controls;

namespace {

// Only the archiver's address is kept, so the object core::ZipRestorer() refers to must outlive
// every panel. This layout names all the optional controls, so its panel has three check boxes and
// the parts button.
const RestorePanelLayout kZip{
    .archiver = &core::ZipRestorer(),
    .frame = "Frame3D2",
    .caption = "Pkunzip:",
    .drives = {"Drive4", "Drive3"},
    .dirs = {{"Dir4", {"Select the directory where the ZIP archive file is placed"}},
             {"Dir3", {"The destination directory for the restored files"}}},
    .files = {{"File4", {"Select archive file for restoring"}},
              {"File3", {"Files in the destination directory"}}},
    .nameField = {"Text4", {"Archive filename to be restored"}},
    .freeSpace = "Label4",
    .options = "Panel3D2",
    .onlyNewer = {"Check3D7",
                  {"Restore only newer files or files wich not exists on the destination directory"}},
    .toSubdirs = {"Check3D6", {"Restore the archive file with its original subdirectories"}},
    .overwrite = {"Check3D15", {"Overwrite existing files in destination directory"}},
    .execute = {"Command6", {"Start restoring the WHOLE archive file to the destination directory"}},
    .executeCaption = "&Restore whole file",
    .parts = {"Command1", {"Start restoring PARTS of the archive file to the destination directory"}},
    .advanced = {"Command8", {"Advanced options like password, sort by..."}},
    .advancedInUse = true,
    .transfer = {"Command16", {"Set destination directory = source directory"}},
    .patternFromName = true,
};

// The empty overwrite and parts entries mean that neither control is created. With no overwrite
// box, the rule that lets one check box disable the other is not connected either.
const RestorePanelLayout kArj{
    .archiver = &core::ArjRestorer(),
    .frame = "Frame3D5",
    .caption = "ARJ:",
    .drives = {"Drive8", "Drive7"},
    .dirs = {{"Dir8", {"Select the directory where the ARJ archive file is placed"}},
             {"Dir7", {"The destination directory for the restored files"}}},
    .files = {{"File8", {"Select ARJ archive file for restoring"}},
              {"File7", {"Files in the destination directory"}}},
    .nameField = {"Text5", {"Name of the ARJ archive file to be restored"}},
    .freeSpace = "Label5",
    .options = "Panel3D4",
    .onlyNewer = {"Check3D10",
                  {"Restore only newer files or files which not exists on the destination directory"}},
    .toSubdirs = {"Check3D8", {"Restore the archive file with its original subdirectories"}},
    .overwrite = {},
    .execute = {"Command13", {"Start restoring the selected ARJ file to the destination directory"}},
    .executeCaption = "&Execute",
    .parts = {},
    .advanced = {"Command14", {"Advanced option like password"}},
    .advancedInUse = true,
    .transfer = {"Command12", {"Set destination directory = source directory"}},
    .patternFromName = false,
};

// Without onlyNewer and overwrite the column has a single check box. The advanced entry still
// needs its name because the button is always created; advancedInUse then hides it, and its
// missing help text keeps it out of helpTexts().
const RestorePanelLayout kLha{
    .archiver = &core::LhaRestorer(),
    .frame = "Frame3D3",
    .caption = "LHA:",
    .drives = {"Drive5", "Drive6"},
    .dirs = {{"Dir5", {"Select the directory where the LZH (LHA) archive file is placed"}},
             {"Dir6", {"The destination directory for the restored files"}}},
    .files = {{"File5", {"Select the LZH (LHA) archive file for restoring"}},
              {"File6", {"Files in the destination directory"}}},
    .nameField = {"Text3", {"LZH (LHA) file to be restored"}},
    .freeSpace = "Label6",
    .options = "Panel3D5",
    .onlyNewer = {},
    .toSubdirs = {"Check3D9", {"Restore the LHA file with its original subdirectories"}},
    .overwrite = {},
    .execute = {"Command7", {"Start restoring the selected archive file to the destination direectory"}},
    .executeCaption = "&Execute",
    .parts = {},
    .advanced = {"Command3", {}},
    .advancedInUse = false,
    .transfer = {"Command15", {"Set destination directory = source directory"}},
    .patternFromName = false,
};

}  // namespace

// The panel stores a reference to its layout, not a copy. These constants last for the whole run,
// which meets that need; a temporary layout would leave the panel with a dangling reference.
const RestorePanelLayout& ZipPanelLayout() { return kZip; }
const RestorePanelLayout& ArjPanelLayout() { return kArj; }
const RestorePanelLayout& LhaPanelLayout() { return kLha; }

RestorePanel::RestorePanel(const RestorePanelLayout& l, QWidget* parent)
    : controls::Frame3D(QString::fromUtf8(l.caption), parent), layout_(l) {
    layout::panelFrame(this, l.frame);
    // Index 0 is the archive side and index 1 the destination side in all three layout arrays.
    // BuildPanelSide receives the names in the order drive, directory, file.
    const char* const sourceNames[3] = {l.drives[0], l.dirs[0].name, l.files[0].name};
    const char* const destNames[3] = {l.drives[1], l.dirs[1].name, l.files[1].name};
    source = BuildPanelSide(this, true, sourceNames);
    destination = BuildPanelSide(this, false, destNames);
    // One pattern serves twice: it filters the archive list and is the first text of the name
    // field, until a click in the list or typing replaces it.
    const QString pattern = QString::fromLatin1(l.archiver->archivePattern);
    source.file->setPattern(pattern);
    nameField = layout::make<TextBox>(this, l.nameField.name, pattern, layout::kSourceX,
                                      layout::kNameY, layout::kListWidth, layout::kRowHeight);
    freeSpace = layout::make<Label>(this, l.freeSpace, layout::kDestX, layout::kFreeY,
                                    layout::kListWidth, 18);
    // The options must exist before the rules are connected: connectRules() tests onlyNewer and
    // overwrite for null and connects the execute button.
    buildOptions();
    connectRules();
}

void RestorePanel::buildOptions() {
    const RestorePanelLayout& l = layout_;
    options = layout::optionsBackground(this, l.options, 16, 310);
    int row = 0;
    // The row number advances only when a box is created, so a missing one leaves no gap. ZIP
    // fills rows 0, 1 and 2, ARJ rows 0 and 1, and LHA puts its only box in row 0.
    if (l.onlyNewer.name) onlyNewer = layout::optionRow(options, l.onlyNewer.name, "Only &newer files", row++);
    toSubdirs = layout::optionRow(options, l.toSubdirs.name, "&To original subdirectories", row++);
    if (l.overwrite.name)
        overwrite = layout::optionRow(options, l.overwrite.name, "O&verwrite existing files", row++);
    toSubdirs->setValue(1);
    execute = layout::panelButton(options, l.execute.name, l.executeCaption, 80, 30);
    if (l.parts.name) parts = layout::panelButton(options, l.parts.name, "Restore &parts of file", 116, 30);
    // With the parts button present, at 116, this one moves down from 124 to 160 to make room for
    // it.
    advanced = layout::panelButton(options, l.advanced.name, "&Advanced", parts ? 160 : 124);
    // An unused button is hidden and disabled rather than left out, so advanced is never null,
    // unlike parts.
    if (!l.advancedInUse) {
        advanced->setEnabled(false);
        advanced->hide();
    }
    transfer = layout::panelButton(options, l.transfer.name, "Tran&sfer path ->>>>", 276);
}

void RestorePanel::connectRules() {
    // A click in the archive list names the archive.
    connect(source.file, &FileListBox::clicked, this,
            [this] { nameField->setText(source.file->fileName()); });
    // Only the layout with patternFromName lets the name field act as a filter: a wildcard typed
    // there and confirmed with Enter narrows the archive list. In the other panels the typed text
    // has no effect on the list.
    if (layout_.patternFromName)
        connect(nameField, &TextBox::enterPressed, this,
                [this] { source.file->setPattern(nameField->text()); });
    // The name field receiving the focus selects its text.
    connect(nameField, &TextBox::focusIn, nameField, [this] { nameField->selectAll(); });
    // "Only &newer files" and "O&verwrite existing files": a checked one disables the other,
    // which keeps its checked state.
    if (onlyNewer && overwrite) {
        // When this box goes to 1 the other is disabled, and when it returns to 0 the other is
        // enabled again. Both pointers are known to be set here, so the lambdas need no null test.
        connect(onlyNewer, &Check3D::clicked, this,
                [this] { overwrite->setEnabled(onlyNewer->value() == 0); });
        connect(overwrite, &Check3D::clicked, this,
                [this] { onlyNewer->setEnabled(overwrite->value() == 0); });
    }
    // Execute is the only button connected in this class. parts, advanced and transfer are public
    // members without a handler here.
    connect(execute, &QPushButton::clicked, this, &RestorePanel::restore);
}

// Reads the controls at the moment of the call, so nothing has to be kept up to date between
// restores. The archive name is passed as it stands in the field, which may still be the pattern.
core::RestoreOptions RestorePanel::restoreOptions() const {
    core::RestoreOptions o;
    o.sourceDir = source.dir->path();
    o.archiveName = nameField->text();
    o.destinationDir = destination.dir->path();
    // The null test comes first because LHA has no such box; the option is then false. The value
    // is read whether or not the box is enabled.
    o.onlyNewer = onlyNewer && onlyNewer->value() == 1;
    o.toSubdirs = toSubdirs->value() == 1;
    o.overwrite = overwrite && overwrite->value() == 1;
    const core::RestoreArchiver& a = *layout_.archiver;
    // password is a pointer to a member of the session options, so each archiver picks its own
    // password. When it is null, o.password keeps its default.
    if (a.password) o.password = core::session().*a.password;
    o.sort = core::session().zipSort;   // only PKUNZIP's switches take it
    return o;
}

// ClearZipPassword is passed as a callback for all three archivers, and RunRestore decides whether
// to call it. If RunRestore returns false, the lists stay as they are and restored is not emitted.
void RestorePanel::restore() {
    if (!core::RunRestore(*layout_.archiver, restoreOptions(), ClearZipPassword)) return;
    // The lists are re-read before the signal, so whatever is connected to restored finds them
    // already up to date.
    rereadLists();
    emit restored();
}

// The directory lists are included because a restore with original subdirectories can create new
// directories, not only files.
void RestorePanel::rereadLists() {
    source.dir->refresh();
    source.file->refresh();
    destination.dir->refresh();
    destination.file->refresh();
}

// The first block holds the controls every layout has; the panel itself and the options background
// get an empty text. Optional controls are added only if they exist, so no null pointer enters the
// list. The pointers are valid only as long as the panel's controls.
std::vector<std::pair<const QWidget*, HelpText>> RestorePanel::helpTexts() const {
    const RestorePanelLayout& l = layout_;
    std::vector<std::pair<const QWidget*, HelpText>> out = {
        {source.dir, l.dirs[0].help},        {destination.dir, l.dirs[1].help},
        {source.file, l.files[0].help},      {destination.file, l.files[1].help},
        {nameField, l.nameField.help},       {toSubdirs, l.toSubdirs.help},
        {execute, l.execute.help},           {transfer, l.transfer.help},
        {this, {""}},                        {options, {""}},
    };
    if (onlyNewer) out.push_back({onlyNewer, l.onlyNewer.help});
    if (overwrite) out.push_back({overwrite, l.overwrite.help});
    if (parts) out.push_back({parts, l.parts.help});
    // The button exists in every panel, so the test is on the text instead of the pointer; LHA
    // gives none.
    if (l.advanced.help.text) out.push_back({advanced, l.advanced.help});
    return out;
}

}  // namespace mainwin
