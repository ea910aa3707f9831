#pragma once
// "ANSI Editor" (comment): the small plain-text editor in which the user writes the text files
// that become ZIP archive comments. Opened by the main window's "&Editor" (F4) when the editor
// setting is "internal"; modeless, the main window stays enabled. Its file dialogs "Load ZIP
// comment" (Load2) and "Save ZIP comment" (Save2) are modal.
//
// The window has no close button; every way out (the exit picture, "Quit", "&Quit", and a
// close from the desktop such as Alt+F4) runs the exit routine, which asks "Do you want to
// save?" while the text is unsaved. Once closed it is only hidden: the next opening starts
// afresh (empty text, "unnamed.txt", saved).
#include <QPixmap>
#include <functional>
#include <QPlainTextEdit>

#include "controls/basic.h"
#include "controls/formbase.h"

class QAction;
class QMenu;

namespace archtools {

class comment : public controls::Form {
    Q_OBJECT
public:
    comment();

    // The commands (toolbar picture, menu entry or button, all the same).
    void openClicked();    // "Load ZIP comment", modal
    void saveClicked();    // "Save ZIP comment", modal
    void cutClicked();     // the selection to the clipboard, then removed
    void copyClicked();    // the selection to the clipboard
    void pasteClicked();   // the clipboard's text replaces the selection
    // The exit routine; true when the editor closed.
    bool exitRoutine();

    bool isSaved() const { return saved_ == 1; }
    bool exitAfterSave() const { return exitAfterSave_ == 1; }
    QString text() const { return Text1->toPlainText(); }
    QString directory() const { return Label2->caption(); }
    QString fileName() const { return Label1->caption(); }

    // ---- what the file dialogs do to the editor ---------------------------------------------
    // Appends lines, each followed by a line end (the load).
    void appendLines(const QStringList& lines);
    void clearText() { Text1->clear(); }
    // A good save under `name`: the file-name label, saved, exit-after-save, marker hidden.
    void savedAs(const QString& name);
    void saveFailed() { saved_ = 0; }
    void saveCancelled() { exitAfterSave_ = 0; }
    void hideMarker() { Label3->hide(); }
    bool markerShown() const { return !Label3->isHidden(); }

    QPlainTextEdit* Text1;             // the text, font "Courier"
    controls::Label* Label2;           // the directory
    controls::Label* Label1;           // the file name
    controls::Label* Label3;           // the modified marker "*"
    controls::CommandButton* Command1; // "Quit"
    controls::Picture* Image2;         // exit
    controls::Picture* save;           // save
    controls::Picture* imgFileOpenButton;
    controls::Picture* imgCutButton;
    controls::Picture* imgCopyButton;
    controls::Picture* imgPasteButton;
    controls::Picture* Image3;         // decoration, kept at the right-hand edge

    QMenu* mnufile;                    // "&File"
    QAction* mnuopen;                  // "&Open"
    QAction* mnusave;                  // "&Save"
    QAction* mnucut;                   // "C&ut"
    QAction* mnucopy;                  // "&Copy"
    QAction* mnupaste;                 // "&Paste"
    QAction* mnuquit;                  // "&Quit"

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildToolbar();
    void buildMenu();
    friend comment* OpenCommentEditor();
    void startAfresh();
    void textChanged();
    void placeFileNameLabel();
    void closeEditor();
    bool runSaveDialog();   // true when the dialog saved the text
    controls::Picture* toolbarPicture(int index, int glyph, std::function<void()> command);

    int saved_ = 1;          // 1 after opening and after a good save, 0 after any change
    int exitAfterSave_ = 0;  // 1 after a good save in "Save ZIP comment", 0 after its "&Cancel"
    bool closing_ = false;   // the exit routine is closing the window itself
};

// "&Editor": a closed editor opens afresh, a minimised one is restored, an open one comes to
// the front.
comment* OpenCommentEditor();

// Shut-down: an open editor with unsaved text runs its exit routine first. False when the
// editor stays open (Cancel, or a save that did not happen): the program keeps running.
bool CommentEditorLetsShutDown();

}  // namespace archtools
