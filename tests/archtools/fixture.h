#pragma once
// A temporary prefix set up for the archive tools: program-wide state as at start-up, DOS jobs
// without a terminal, and stand-in hosts for the main window's panels.
#include <QString>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archtools/partial_restore.h"
#include "archtools/delete_members.h"
#include "controls/formbase.h"
#include "support/scripted_msgbox.h"
#include "support/temp_prefix.h"

namespace archtest {

namespace fs = std::filesystem;

class ArchPrefix : public testsupport::TempPrefix {
public:
    ArchPrefix();
    ~ArchPrefix();

    // Makes "c:\fake\" hold pkunzip.exe and pkzip.exe as the test archiver and points the
    // PKUNZIP and PKZIP directories there.
    void useFakeArchivers();
    // The fake's behaviour for the next jobs.
    void fakeExit(int code);
    void fakeListing(const std::string& content);   // what it writes for "-@<file>"
};

// Runs a program (no shell) and returns its standard output; exit code in *rc.
std::string run(const QString& program, const QStringList& args, int* rc = nullptr,
                const QString& workDir = QString());

// The ZIP restore panel and its option dialogs.
class FakeRestoreHost : public archtools::PartialRestoreHost {
public:
    FakeRestoreHost();
    QWidget* mainWindow() override { return main.get(); }
    archtools::RestoreOptions restoreOptions() override { return options; }
    void clearPassword() override { options.password.clear(); ++passwordCleared; }
    void refreshAfterRestore() override { ++refreshed; }

    std::unique_ptr<QWidget> main;
    archtools::RestoreOptions options;
    int passwordCleared = 0;
    int refreshed = 0;
};

// The backup panel, "Advanced functions:" and the password of "Enter password:".
class FakeDeleteHost : public archtools::DeleteMembersHost {
public:
    FakeDeleteHost();
    QWidget* mainWindow() override { return main.get(); }
    QWidget* advancedDialog() override { return advanced.get(); }
    QString archiveName() override { return name; }
    QString archiveDir() override { return dir; }
    QString password() override { return pass; }

    std::unique_ptr<QWidget> main;
    std::unique_ptr<controls::Form> advanced;   // shown from `main`, as the backup panel does
    QString name = QStringLiteral("*.ZIP");
    QString dir = QStringLiteral("c:\\");
    QString pass;
};

// Clicks entry `row` of a list as a user does (mouse press and release on it).
void clickRow(QWidget* list, int row);

}  // namespace archtest
