/*
 * Takes pictures of the program's windows when an environment variable names a file, then ends the
 * program. Timers start the work once the event loop runs: first the start-up picture, then the
 * main window, its restore panels, the tool windows and the file manager. The steps share the live
 * main window, so each depends on the panel the one before it left showing. Their results are
 * gathered into one flag that becomes the exit status.
 */
#include "app/screenshot.h"

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "archtools/comment_editor.h"
#include "archtools/comment_editor_files.h"
#include "core/systemtexts.h"
#include "controls/formbase.h"
#include "filemgr/file_manager.h"
#include "filemgr/zip_viewer.h"
#include "mainwin/backup_panel.h"
#include "mainwin/main_window.h"
#include "mainwin/startuppicture.h"
#include "sysinfo/about_box.h"
#include "sysinfo/system_info.h"

namespace app {

namespace {

// grab renders the widget itself, so windows lying over it do not show in the picture.
bool save(QWidget* w, const QString& file) {
    const bool ok = w->grab().save(file, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "saved" : "could not save", qPrintable(file));
    return ok;
}

// "/tmp/shot.png" with "about" gives "/tmp/shot-about.png". Only the last extension is dropped:
// "a.b.png" gives "a.b-about.png".
QString beside(const QFileInfo& fi, const char* suffix) {
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('-') +
           QLatin1String(suffix) + QStringLiteral(".png");
}

// A window filled with the facts of now, as its menu entry fills it, shown without its modal
// loop.
template <class W>
bool photographFilled(const QString& file) {
    W w;
    w.fill(core::CurrentSystemFacts());
    w.show();
    // Lets the pending show and layout events run before the picture is taken.
    QApplication::processEvents();
    return save(&w, file);
}

// The comment editor with a few lines typed, then the two information windows (shown without
// their modal loop, filled as the menu fills them).
bool saveToolWindows(const QString& file) {
    archtools::comment* editor = archtools::OpenCommentEditor();
    editor->Text1->setPlainText(QStringLiteral("Weekly backup of the sources\nTaken on Friday\n"));
    QApplication::processEvents();
    bool ok = save(editor, beside(QFileInfo(file), "editor"));
    {
        // The inner block destroys the dialog before its editor is hidden.
        archtools::Save2 saveDialog(editor);
        saveDialog.show();
        QApplication::processEvents();
        // Unlike &&, &= still calls save after an earlier failure, so one bad picture does not
        // cost the others.
        ok &= save(&saveDialog, beside(QFileInfo(file), "editor-save"));
    }
    editor->hide();

    ok &= photographFilled<sysinfo::Form27>(beside(QFileInfo(file), "systeminfo"));
    ok &= photographFilled<sysinfo::OmForm2>(beside(QFileInfo(file), "about"));
    return ok;
}

// The file manager on the backup panel's destination (<file>-filemanager.png), and "View ZIP
// file" on the archive the backup panel names, if there is one (<file>-viewzip.png).
bool saveFileManagerAndViewer(mainwin::Form1& main, const QFileInfo& fi) {
    main.openFileManager();
    QApplication::processEvents();
    auto* fm = controls::instance<filemgr::Form12>();
    // A window that did not open counts as a failure and is not photographed.
    bool ok = fm->isVisible() && save(fm, beside(fi, "filemanager"));
    fm->exitFileManager();
    QApplication::processEvents();
    if (!qEnvironmentVariable("TOLVANE_SCREENSHOT_ZIP").isEmpty()) {
        main.backupPanel()->Text2->setText(qEnvironmentVariable("TOLVANE_SCREENSHOT_ZIP"));
        main.viewZipFile();
        QApplication::processEvents();
        auto* z = controls::instance<filemgr::Form24>();
        ok &= z->isVisible() && save(z, beside(fi, "viewzip"));
        z->okClicked();
    }
    return ok;
}

}  // namespace

void scheduleScreenshotIfAsked(mainwin::Form1& main) {
    const QString file = qEnvironmentVariable("TOLVANE_SCREENSHOT");
    if (file.isEmpty()) return;
    // The file name is captured by value because this function has returned when the timer fires.
    // With main as context, the call is dropped if the window is gone.
    QTimer::singleShot(1500, &main, [&main, file] {
        const QFileInfo fi(file);
        const QString startup = fi.path() + QLatin1Char('/') + fi.completeBaseName() +
                                QStringLiteral("-startup.png");
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<mainwin::StartupPicture*>(w) && w->isVisible()) save(w, startup);
        main.closeStartupPicture();
        QTimer::singleShot(800, &main, [&main, file] {
            bool ok = save(&main, file);
            // Each restore panel too: <file>-zip.png, -lzh.png, -arj.png.
            const char* const names[] = {"zip", "lzh", "arj"};
            const QFileInfo fi(file);
            // Archivers count from 1 and the names from 0, so archiver 1 is saved as "zip".
            for (int archiver = 1; archiver <= 3; ++archiver) {
                main.menuRestore(archiver);
                QApplication::processEvents();
                ok &= save(&main, fi.path() + QLatin1Char('/') + fi.completeBaseName() +
                                      QLatin1Char('-') + QLatin1String(names[archiver - 1]) +
                                      QStringLiteral(".png"));
            }
            // Brings back the backup panel, whose destination the file manager opens on.
            main.menuBackup();
            ok &= saveToolWindows(file);
            ok &= saveFileManagerAndViewer(main, fi);
            // Ends the event loop in main(), which returns this status. The start-up picture's
            // result is not part of it.
            QApplication::exit(ok ? 0 : 1);
        });
    });
}

}  // namespace app
