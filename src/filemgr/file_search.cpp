#include "filemgr/file_search.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include "core/state.h"
#include "platform/dospath.h"
#include "filemgr/placement.h"
#include "platform/msgbox.h"
#include "platform/tree_search.h"

namespace filemgr {

namespace {

// A pattern field holding nothing but blanks and ";" names no file either.
bool noCriteria(const QString& text) {
    // Works on a copy because remove() changes the string in place. For example " ; ;" is left
    // with blanks alone, trims to nothing and counts as no criteria, while "*.txt;" leaves "*.txt"
    // and passes.
    QString t = text;
    return t.remove(QLatin1Char(';')).trimmed().isEmpty();
}

// The count, then the first of them by name ("..." when there are more).
QString unreadableText(int n, const std::vector<std::string>& named) {
    QString text = n == 1 ? QStringLiteral("1 directory could not be read; it was left out of the search.")
                          : QString::number(n) +
                                QStringLiteral(" directories could not be read; they were left out of the search.");
    for (const std::string& d : named) text += core::G().lineBreak + QString::fromStdString(d);
    if (std::size_t(n) > named.size()) text += core::G().lineBreak + QStringLiteral("...");
    return text;
}

}  // namespace

Form43::Form43() {
    setCaption(QStringLiteral("FileSearch"));
    buildControls();
    setTwipsSize(controls::pixelsToTwips(644), controls::pixelsToTwips(356));
    trimSystemMenu();
    centerForm();
}

void Form43::buildControls() {
    QWidget* b = body();
    Label2 = placed(new controls::Label(QStringLiteral("Search criteria:"), b), "Label2", 8, 8, 280, 18);
    txtSearchSpec = placed(new controls::TextBox(b), "txtSearchSpec", 8, 26, 280, 24);
    txtSearchSpec->setText(QStringLiteral("*.*"));
    Label1 = placed(new controls::Label(QStringLiteral("Select directory: (with subdirectories)"), b),
                    "Label1", 8, 58, 280, 18);
    drvList = placed(new controls::DriveListBox(b), "drvList", 8, 76, 280, 24);
    dirList = placed(new controls::DirListBox(b), "dirList", 8, 104, 280, 196);
    filList = placed(new controls::FileListBox(b), "filList", 0, 0, 10, 10);
    filList->hide();
    Frame3D2 = placed(new controls::Frame3D(QStringLiteral("Files found: 0"), b), "Frame3D2", 296, 8, 340, 292);
    lstFoundFiles = placed(new controls::ListBox(Frame3D2), "lstFoundFiles", 8, 22, 324, 262);
    Label3 = placed(new controls::Label(QStringLiteral("Searching:"), b), "Label3", 8, 306, 76, 18);
    Label3->hide();
    Label4 = placed(new controls::Label(QString(), b), "Label4", 86, 306, 550, 18);
    cmdSearch = placed(new controls::CommandButton(QStringLiteral("&Search"), b), "cmdSearch", 376, 326, 126, 26);
    cmdSearch->setDefault(true);
    cmdSearch->setAutoDefault(false);
    cmdExit = placed(new controls::CommandButton(QStringLiteral("&Exit"), b), "cmdExit", 510, 326, 126, 26);
    cmdExit->setCancel(true);
    cmdExit->setAutoDefault(false);

    // On creation: the current drive at its root; the opener's values replace these.
    dirList->setPath(QStringLiteral("\\"));
    drvList->setDrive(dirList->path());
    browser_ = new controls::PathBrowser(drvList, dirList, filList);
    filList->setPattern(txtSearchSpec->text());

    connect(txtSearchSpec, &QLineEdit::textChanged, this, [this](const QString& t) { filList->setPattern(t); });
    connect(txtSearchSpec, &controls::TextBox::focusIn, txtSearchSpec, [this] { txtSearchSpec->selectAll(); });
    connect(cmdSearch, &QPushButton::clicked, this, &Form43::searchClicked);
    connect(cmdExit, &QPushButton::clicked, this, &Form43::exitClicked);
    dirList->installEventFilter(this);
    connect(this, &controls::Form::closed, this, &Form43::clearResults);
}

bool Form43::eventFilter(QObject* watched, QEvent* e) {
    if (watched != dirList) return controls::Form::eventFilter(watched, e);
    // Enter presses "&Search", which opens a highlighted directory first; leaving the list by
    // Tab opens it. A click on "&Search" therefore still finds the highlight not yet opened.
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cmdSearch->click();
            // The key ends here, so the list does not act on Enter a second time.
            return true;
        }
    } else if (e->type() == QEvent::FocusOut) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
        // Other reasons, such as a mouse click elsewhere or a switch to another window, leave the
        // highlight unopened. The event still goes on to the base class.
        if ((why == Qt::TabFocusReason || why == Qt::BacktabFocusReason) && dirList->listIndex() != -1)
            dirList->openHighlighted();
    }
    return controls::Form::eventFilter(watched, e);
}

void Form43::prepare(const QString& drive, const QString& dir) {
    drvList->setDrive(drive);   // a drive that is not ready leaves the lists where they are
    browser_->setPath(dir);
    show();
    activateWindow();
    txtSearchSpec->setFocus();
}

void Form43::openFrom(QWidget* opener, const QString& drive, const QString& dir) {
    drvList->setDrive(drive);
    browser_->setPath(dir);
    // The focus is set before showModal, which returns only after the dialog is closed; prepare
    // can set it after show().
    txtSearchSpec->setFocus();
    showModal(opener);
}

void Form43::searchClicked() {
    // "&Search" stays enabled during a search, so processEvents in runSearch can deliver another
    // click. Without this test a second search would run nested in the first and clear its list.
    if (searching_) return;
    if (noCriteria(txtSearchSpec->text())) {
        plat::MsgBox(QStringLiteral("No search criteria specified."), 64);
        txtSearchSpec->setFocus();
        return;
    }
    // Kept for the whole run: the walk begins here, and the directory list is set back to it
    // afterwards.
    const QString start = dirList->path();
    lstFoundFiles->clear();
    Frame3D2->setCaption(QStringLiteral("Files found: 0"));
    if (dirList->listIndex() != -1) {
        // The highlighted directory is opened first: the user looks at it and searches again.
        dirList->openHighlighted();
        return;
    }
    // Comes before runSearch because events handled in there test searching_ to tell "&Cancel"
    // from "&Exit".
    setSearchingLook(true);
    filList->setPattern(txtSearchSpec->text());
    runSearch(start);
    // Errors are ignored from here on.
    filList->setPath(dirList->path());
    cmdSearch->setFocus();
    setSearchingLook(false);
    dirList->setPath(start);
    showCount();
    if (lstFoundFiles->listCount() == 0) plat::MsgBox(QStringLiteral("No files found."), 64);
    txtSearchSpec->setFocus();
    // A close asked for during the search is carried out now. searching_ is already false, so
    // closeEvent lets it through, and the flag is cleared first so that it cannot close the dialog
    // after a later search.
    if (closeWhenDone_) {
        closeWhenDone_ = false;
        close();
    }
}

void Form43::setSearchingLook(bool on) {
    searching_ = on;
    // Nothing changes the lists while the search runs: they name where it searches.
    dirList->setEnabled(!on);
    drvList->setEnabled(!on);
    Label3->setVisible(on);
    cmdExit->setCaption(on ? QStringLiteral("&Cancel") : QStringLiteral("&Exit"));
    if (!on) Label4->setCaption(QString());
}

void Form43::showCount() {
    Frame3D2->setCaption(QStringLiteral("Files found: ") + QString::number(lstFoundFiles->listCount()));
}

bool Form43::addFound(const std::string& dir, const std::vector<std::string>& files) {
    // A directory without matches counts as success, because false tells the caller that the list
    // is full.
    if (files.empty()) return true;
    // "c:\" stays as it is; any other directory gets its "\".
    const QString prefix = QString::fromStdString(plat::dosJoin(dir, ""));
    QStringList paths;
    paths.reserve(qsizetype(files.size()));
    // With the directory "c:\docs" and the file "a.txt" the prefix is "c:\docs\" and the entry
    // "c:\docs\a.txt".
    for (const std::string& f : files) paths.push_back(prefix + QString::fromStdString(f));
    // Taking fewer entries than were offered means the list is full, and runSearch then gives up.
    return lstFoundFiles->addItems(paths) == paths.size();
}

void Form43::runSearch(const QString& start) {
    plat::TreeSearch walk(start.toStdString(), txtSearchSpec->text().toStdString());
    plat::FoundDirectory found;
    QElapsedTimer sinceYield;
    continue_ = true;
    Label4->setCaption(start);
    QCoreApplication::processEvents();   // the look of a running search, and an early "&Cancel"
    sinceYield.start();
    plat::TreeSearch::Step step = plat::TreeSearch::Step::Done;
    while (continue_) {
        step = walk.next(&found);
        if (step != plat::TreeSearch::Step::Directory) break;
        if (!addFound(found.dosPath, found.files)) {
            showCount();
            plat::MsgBox(QStringLiteral("The list box is full. Abandoning search..."), 0);
            continue_ = false;
            break;
        }
        if (sinceYield.elapsed() >= yieldMs_) {
            Label4->setCaption(QString::fromStdString(walk.current()));
            showCount();
            QCoreApplication::processEvents();
            sinceYield.restart();
        }
    }
    // The count is up to date before any box about the end of the search.
    showCount();
    if (step == plat::TreeSearch::Step::NotReady)
        plat::MsgBox(QString::fromStdString(plat::dosErrorText(plat::DosError::NotReady)), 0);
    if (walk.unreadable() > 0) plat::MsgBox(unreadableText(walk.unreadable(), walk.unreadableNames()), 48);
}

void Form43::exitClicked() {
    if (searching_) {
        continue_ = false;   // the search ends at the next directory with what it has found
        return;
    }
    close();
}

void Form43::closeEvent(QCloseEvent* e) {
    if (refuseClose(e)) return;
    if (searching_) {
        // The frame's close during a search: cancel it, and close once it has ended.
        continue_ = false;
        closeWhenDone_ = true;
        e->ignore();
        return;
    }
    controls::Form::closeEvent(e);
}

void Form43::clearResults() {
    lstFoundFiles->clear();
    Frame3D2->setCaption(QStringLiteral("Files found: 0"));
}

}  // namespace filemgr
