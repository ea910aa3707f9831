#pragma once
// The viewers dialog "File-viewers" (Form35): its eleven fields edit the viewer table of the
// settings (lines 12..22). Created on first use and afterwards only shown and hidden.
#include <array>

#include "config/settingsfile.h"
#include "controls/controls.h"

namespace config {

class Form35 : public controls::Form {
    Q_OBJECT
public:
    Form35();

    // The configuration dialog's "&File-viewers...": re-reads Dir1, fills the fields from the
    // settings' viewer table, shows the dialog and disables the opener until "&OK" or the
    // window frame closes it.
    void openFrom(QWidget* opener);
    // "&OK" (also Esc, it is the cancel button, and the window frame): hides the dialog, then
    // every empty viewer field gets its default and the extension field its first three
    // characters in upper case ("@£$" when empty); the fields are committed as the viewer table.
    void confirm();

    // Text1..Text11 in settings order: TXT, DOC / DOK, PCX / BMP, GIF / TIF / JPG / IFF...,
    // Other files, XLS, MOD / S3M, self-specified viewer, self-specified extension (Text9),
    // HLP, AVI / WAV / MID.
    std::array<controls::TextBox*, kViewerCount> Text{};
    // The ">>" button beside each viewer field (none beside the extension field, Text9).
    std::array<controls::CommandButton*, kViewerCount> Browse{};
    controls::DriveListBox* Drive1;
    controls::DirListBox* Dir1;
    controls::FileListBox* File1;     // "*.com;*.exe;*.bat"
    controls::CommandButton* Command1;  // "&OK" (cancel button)

protected:
    void reject() override;   // the window frame: the same as "&OK"

private:
    void browseInto(int field);
    void applyDefaults();
};

Form35& viewersDialog();

// The viewer for a file by the table's extension rule: the last three characters in lower
// case; a later match wins ("Other files" when nothing matches).
QString chooseViewer(const QString& fileToView, const std::array<QString, kViewerCount>& table);

}  // namespace config
