#pragma once
// The drive list: the prefix's drives as "a:", "b:", "c: [drive_c]", "d: [home]", "z: [/]"
// (letter, colon, and the label in brackets for a drive that is not removable and is ready).
#include <QComboBox>

namespace controls {

class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    // Lists the drives and shows the DOS current drive.
    explicit DriveListBox(QWidget* parent = nullptr);

    // The drive shown, as its entry text; the first character is the lower-case letter.
    QString drive() const;
    // Shows a drive given as "c", "C:", "c:\dir" or a drive entry text ("c: [label]").
    // Emits changed() before returning when the drive differs from the one shown. Returns
    // false, leaving the selection as it was, for a drive that does not exist or is not ready.
    // (A user picking a drive that is not ready does change the list and emits changed(), so
    // that the window's change steps can fall back to the directory list's drive.)
    bool setDrive(const QString& drive);

    int listCount() const { return count(); }
    QString list(int index) const { return itemText(index); }
    int listIndex() const { return currentIndex(); }

    // Re-reads the drives and their labels; keeps the drive shown when it still exists.
    void refresh();

    // Entry text for a drive letter ("c: [drive_c]", "a:").
    static QString driveText(char letter);

private:
    void reread(char shown);

signals:
    // The drive shown changed, by the user or by the program.
    void changed();
};

}  // namespace controls
