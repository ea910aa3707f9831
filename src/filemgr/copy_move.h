#pragma once
// Copying and moving the selected files of the file manager: the destination dialogs "Copy
// files" (Form14) and "Move files" (Form16) and the progress window (Form25).
//
// A run goes through plat::TransferRun: both directories resolved once, each file written
// beside its target and put in place whole, source and target compared as files (device and
// inode), not as texts. The first full, write-protected or vanished destination ends the run
// with its message and the count so far; every other failure is reported for its file only.
#include <QElapsedTimer>
#include <cstdint>

#include "controls/controls.h"

namespace filemgr {

class Form12;

// The drive and directory lists of a destination and its lines.
class DestinationDialog : public controls::Form {
    Q_OBJECT
public:
    controls::Label* Label2;            // "Copy 3 files to:"
    controls::DriveListBox* Drive1;
    controls::DirListBox* Dir1;
    controls::Label* Label1;            // "Til:"
    controls::Label* Label3;            // the destination with a trailing "\"
    controls::Label* Label4;            // free space of the destination drive
    controls::CommandButton* Command2;  // "Cancel" / "&Cancel"

    controls::PathBrowser* browser() const { return browser_; }
    // Opens for the file manager (disabling it) with the count in Label2.
    void openFor(Form12* fm, const QString& verb);
    void cancelClicked();

protected:
    DestinationDialog(const QString& caption, const QString& cancelCaption);
    controls::CommandButton* addStartButton(const char* name, const QString& caption);
    void reject() override { cancelClicked(); }
    Form12* fm_ = nullptr;

private:
    void showDestination();
    void showFreeSpace();
    controls::PathBrowser* browser_;
};

class Form14 : public DestinationDialog {
    Q_OBJECT
public:
    Form14();
    controls::CommandButton* Command1;   // "&Copy"
    void copyClicked();
};

class Form16 : public DestinationDialog {
    Q_OBJECT
public:
    Form16();
    controls::CommandButton* Command3;   // "&Move"
    void moveClicked();
};

class Form25 : public controls::Form {
    Q_OBJECT
public:
    Form25();
    controls::Label* Label3;       // "Copying:" / "Moving:"
    controls::Label* Label1;       // the source file
    controls::Label* Label4;       // "To:"
    controls::Label* Label2;       // the destination file
    controls::Panel3D* Panel3D1;   // the percentage of the current file
    controls::CommandButton* Command1;   // "&Cancel"

    void startRun();
    bool cancelRequested() const { return cancelRequested_; }
    // The bar from bytes done. It repaints, and the windows get to handle what waits for them
    // (a press of "&Cancel" among it), at most every few hundredths of a second: never once
    // per block, nor once per file of a run of many small files.
    void showProgress(std::int64_t done, std::int64_t total);
    // The highest percentage the bar showed in this run (for the tests).
    int highestPercent() const { return highest_; }

protected:
    void reject() override {}
    void closeEvent(QCloseEvent* e) override;

private:
    bool cancelRequested_ = false;
    int highest_ = 0;
    QElapsedTimer clock_;
    qint64 lastPaint_ = 0;
};

// "&Copy files..." and "&Move files..." of the file manager.
void OpenCopyDialog(Form12* fm);
void OpenMoveDialog(Form12* fm);

}  // namespace filemgr
