/*
 * Prepares a temporary prefix for the archive-tool tests and gives them something to act on.
 * Construction brings the program-wide state to its start-up condition, and destruction resets the
 * session. The fake archivers read their orders from environment variables, so the setters here
 * must run before a job starts. The two hosts supply shown windows and default names, and clickRow
 * sends a list a real mouse click.
 */
#include "fixture.h"

#include <QFontMetrics>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "archtools/comment_file_dialog.h"
#include "archtools/memberlistbox.h"
#include "archtools/patterndialog.h"
#include "controls/listbase.h"
#include "core/state.h"
#include "platform/dospath.h"
#include "platform/prefix.h"
#include "support/session.h"

namespace archtest {

ArchPrefix::ArchPrefix() {
    core::ResetProgramState();
    core::InitStartupState();
    // DOS jobs run without a terminal in the tests.
    std::ofstream(plat::windowsDirHost() / "tvndexin.pif") << "window=none\n";
}

// Runs before the TempPrefix base is destroyed, so the session is reset while the prefix object
// still exists.
ArchPrefix::~ArchPrefix() { testsupport::ResetSession(); }

void ArchPrefix::useFakeArchivers() {
    const QString dir = QString::fromStdString(useFakeArchiver({"pkunzip", "pkzip"}));
    core::G().settings.pkunzipDir = dir;
    core::G().settings.pkzipDir = dir;
    fakeExit(0);
}

void ArchPrefix::fakeExit(int code) { setenv("TVN_FAKE_EXIT", std::to_string(code).c_str(), 1); }

void ArchPrefix::fakeListing(const std::string& content) {
    fs::path p = root() / "fake.list";
    std::ofstream(p, std::ios::binary) << content;
    setenv("TVN_FAKE_LIST", p.c_str(), 1);
}

std::string run(const QString& program, const QStringList& args, int* rc, const QString& workDir) {
    QProcess p;
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.start(program, args);
    p.waitForFinished(60000);
    // A crashed program gives -1, outside the 0 to 255 of a normal exit.
    if (rc) *rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput().toStdString();
}

FakeRestoreHost::FakeRestoreHost() : main(std::make_unique<QWidget>()) {
    main->show();
    options.sourceDir = QStringLiteral("c:\\");
    options.archiveName = QStringLiteral("*.zip");
    options.destinationDir = QStringLiteral("c:\\");
}

FakeDeleteHost::FakeDeleteHost()
    : main(std::make_unique<QWidget>()), advanced(std::make_unique<controls::Form>()) {
    main->show();
    advanced->setCaption(QStringLiteral("ZIP"));
    advanced->showFrom(main.get());
}

void clickRow(QWidget* w, int row) {
    auto* list = static_cast<controls::ListBase*>(w);
    list->setTopRow(row);
    const int h = list->fontMetrics().height() + 2;
    // The top row is read back because the list may not scroll that far: with row 1, top row 0 and
    // a height of 18, the click lands at y = 18 + 9 = 27.
    const QPoint at(5, (row - list->topRow()) * h + h / 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace archtest
