// The help line: the mouse over a control shows that control's text at the bottom of the
// window; over a panel's frame or a background panel it clears the line; drive lists, the
// "Restore:" frame, the archiver options and the labels leave it as it is.
#include <QEvent>
#include <QHash>
#include <QMouseEvent>

#include "mainwin/form1.h"

namespace mainwin {

namespace {

struct HelpLineEntry {
    const char* control;
    const char* text;
    const char* textWhenMultiple = nullptr;   // while "&Multiple files" is checked
};

constexpr HelpLineEntry kHelpLine[] = {
    // top of the window
    {"Option3D4", "Backup files"},
    {"Option3D5", "Restore files from archive"},
    {"Command9", "Start Tolvane file manager"},
    {"hl", " Hey! This is the help bar!!! To disable goto configuration"},
    // backup panel
    {"Check3D1", "Backup on multiple disks if needed"},
    {"Check3D11", "Store subdirectory info (needed for restoring with original subdirectories)"},
    {"Check3D12", "Backup multiple files spread around the hard disk"},
    {"Check3D13", "Backup only newer or changed files"},
    {"Check3D14", "Add ZIP comment to ZIP file"},
    {"Check3D2", "Delete files after they have been backuped"},
    {"Check3D3", "Also backup subdirectories"},
    {"Check3D4", "Format the disks used for backup"},
    {"Check3D5", "Checks backup for errors (Slows down the backup prosses a bit)"},
    {"Command11", "Backup all files in current directory"},
    {"Command17", "Unselect files with the same extensions"},
    {"Command18", "Select more files, spread around on the hard disk"},
    {"Command19", "Select files with the same extensions"},
    {"Command2", "Advanced options (password, temporary files and delete files inside an archive...)"},
    {"Command4", "Start the backup prosses"},
    {"Command5", "Set destination directory = source directory"},
    {"Dir1", "Source directory for the files to be backed up"},
    {"Dir2", "The directory where the archive file is placed"},
    {"File1", "Select file to back up", "Select files to back up"},
    {"File2", "Archives in this directory"},
    {"Text1", "Filespecification for the file(s) to be backed up",
     "Filespecification for more files to back up"},
    {"Text2", "Name of the archive"},
    // ZIP restore panel
    {"Check3D7", "Restore only newer files or files wich not exists on the destination directory"},
    {"Check3D6", "Restore the archive file with its original subdirectories"},
    {"Check3D15", "Overwrite existing files in destination directory"},
    {"Command16", "Set destination directory = source directory"},
    {"Command1", "Start restoring PARTS of the archive file to the destination directory"},
    {"Command6", "Start restoring the WHOLE archive file to the destination directory"},
    {"Command8", "Advanced options like password, sort by..."},
    {"Dir4", "Select the directory where the ZIP archive file is placed"},
    {"Dir3", "The destination directory for the restored files"},
    {"File4", "Select archive file for restoring"},
    {"File3", "Files in the destination directory"},
    {"Text4", "Archive filename to be restored"},
    // ARJ restore panel
    {"Check3D10", "Restore only newer files or files which not exists on the destination directory"},
    {"Check3D8", "Restore the archive file with its original subdirectories"},
    {"Command12", "Set destination directory = source directory"},
    {"Command13", "Start restoring the selected ARJ file to the destination directory"},
    {"Command14", "Advanced option like password"},
    {"Dir8", "Select the directory where the ARJ archive file is placed"},
    {"Dir7", "The destination directory for the restored files"},
    {"File8", "Select ARJ archive file for restoring"},
    {"File7", "Files in the destination directory"},
    {"Text5", "Name of the ARJ archive file to be restored"},
    // LHA restore panel
    {"Check3D9", "Restore the LHA file with its original subdirectories"},
    {"Command15", "Set destination directory = source directory"},
    {"Command7", "Start restoring the selected archive file to the destination direectory"},
    {"Dir5", "Select the directory where the LZH (LHA) archive file is placed"},
    {"Dir6", "The destination directory for the restored files"},
    {"File5", "Select the LZH (LHA) archive file for restoring"},
    {"File6", "Files in the destination directory"},
    {"Text3", "LZH (LHA) file to be restored"},
    // the panels' frames and background panels clear the line
    {"Frame3D1", ""}, {"Frame3D2", ""}, {"Frame3D3", ""}, {"Frame3D5", ""},
    {"Panel3D1", ""}, {"Panel3D2", ""}, {"Panel3D4", ""}, {"Panel3D5", ""},
    {"Panel3D6", ""}, {"Panel3D7", ""},
};

const HelpLineEntry* findEntry(const QString& control) {
    static const QHash<QString, const HelpLineEntry*> byName = [] {
        QHash<QString, const HelpLineEntry*> h;
        for (const HelpLineEntry& e : kHelpLine) h.insert(QString::fromLatin1(e.control), &e);
        return h;
    }();
    return byName.value(control, nullptr);
}

}  // namespace

bool Form1::helpTextFor(QWidget* w, QString* text) const {
    // The control the widget belongs to (a list's viewport, a drive list's popup...).
    while (w && w != this && !w->property(kControlProperty).toBool()) w = w->parentWidget();
    if (!w || w == this) return false;
    const HelpLineEntry* e = findEntry(w->objectName());
    if (!e) return false;
    const bool multiple = Check3D12->value() == 1;
    *text = QString::fromUtf8(multiple && e->textWhenMultiple ? e->textWhenMultiple : e->text);
    return true;
}

void Form1::mouseOver(QWidget* w) {
    QString text;
    if (helpTextFor(w, &text) && hl->caption() != text) hl->setCaption(text);
}

void Form1::installHelpLine() {
    for (QWidget* w : body()->findChildren<QWidget*>()) {
        w->installEventFilter(this);
        // Frames and background panels report the mouse moving over them, so that leaving a
        // control for the space around it clears the line.
        if (qobject_cast<controls::Frame3D*>(w) || qobject_cast<controls::Panel3D*>(w))
            w->setMouseTracking(true);
    }
}

bool Form1::eventFilter(QObject* watched, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && e->type() == QEvent::Enter) mouseOver(w);
    if (w && e->type() == QEvent::MouseMove) {
        // A move over a control without mouse tracking reaches the frame around it: the text
        // is the one of the control under the mouse.
        QWidget* under = w->childAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        mouseOver(under ? under : w);
    }
    return Form::eventFilter(watched, e);
}

}  // namespace mainwin
