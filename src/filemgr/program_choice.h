#pragma once
// The two "View file" dialogs: the file manager's (Form39, a file on disk) and the archive
// viewer's (Form36, a member extracted into "c:\tvntmp£#"). Both offer the viewer the table
// gives (Option3D1) or any other program (Option3D2 with Text1), and have two layouts: compact
// (2415 twips, the first button pair, no lists) while the first choice is selected, large
// (5820 twips, the drive, directory and file lists and the second button pair) while the other.
#include "controls/controls.h"

namespace filemgr {

class ProgramChoiceDialog : public controls::Form {
    Q_OBJECT
public:
    controls::Label* Label1;
    controls::Option3D* Option3D1;       // the viewer of the table
    controls::Option3D* Option3D2;       // another program
    controls::TextBox* Text1;            // its command
    controls::CommandButton* Command1;   // "&View" (compact)
    controls::CommandButton* Command2;   // "&Cancel" (compact)
    controls::DriveListBox* Drive1;
    controls::DirListBox* Dir1;
    controls::FileListBox* File1;        // "*.exe;*.com;*.bat"
    controls::CommandButton* Command3;   // "&View" (large)
    controls::CommandButton* Command4;   // "&Cancel" (large)

    bool isLarge() const { return large_; }
    void compactLayout();                // Option3D1 chosen
    void largeLayout();                  // Option3D2 chosen

    // "&View" (either): what the dialog does with the choice.
    virtual void viewClicked() = 0;
    // "&Cancel" (either) and the window frame: back to the opener, reset.
    void cancelClicked();
    void reject() override { cancelClicked(); }

protected:
    explicit ProgramChoiceDialog(const QString& caption);
    // Opening: first choice selected, focus into Text1, 1500 twips above the centre.
    void openOver(controls::Form* owner);
    // Hides the dialog (the opener is enabled and focused) and resets the choice.
    void closeAndReset();
    // The program the user chose: the first option's caption or Text1.
    QString chosenProgram() const;

private:
    void dirChanged(const QString& path);
    void fileClicked();

    controls::PathBrowser* browser_;
    bool large_ = false;
};

// "View file" of the file manager.
class Form39 : public ProgramChoiceDialog {
    Q_OBJECT
public:
    Form39();
    // Opens the dialog for a file (its DOS path as stored, `shownName` as the list shows it).
    void openFor(controls::Form* fileManager, const QString& dosPath);
    void viewClicked() override;
    QString fileToView() const { return file_; }

private:
    QString file_;
};

}  // namespace filemgr
