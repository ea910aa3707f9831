// The unattended runs' pure pieces: the panels' records built from a command line's request
// (and so the window's command lines), the archiver by name, the exit statuses.
#include <gtest/gtest.h>

#include "core/batchrun.h"

namespace {

using core::BatchBackup;

TEST(BatchBackupInputs, ComposeTheWindowsCommandLines) {
    struct Case {
        const char* what;
        // The designated initializers name only what a case needs; the rest keeps its default, so
        // a case without .compression adds no -e switch.
        BatchBackup b;
        const char* line;
    } cases[] = {
        {.what = "one specification, recursing",
         .b = {.fileSpec = "c:\\docs\\*.txt", .archive = "d:\\backup\\docs.zip", .recurse = true},
         .line = "c:\\tolvane\\tvndexin c:\\pkzip.exe\"-rP d:\\backup\\docs.zip c:*.txt\"c:\\tolvane.res"},
        {.what = "the root, update, delete after, extra",
         .b = {.fileSpec = "c:\\*.*", .archive = "c:\\all.zip", .update = true, .deleteAfter = true,
               .compression = 4},
         .line = "c:\\tolvane\\tvndexin c:\\pkzip.exe\"-umex c:\\all.zip c:*.*\"c:\\tolvane.res"},
        {.what = "a saved list, a password with a blank, a comment",
         .b = {.listEntries = {"c:\\docs\\*.txt", "c:\\other\\*.dat"}, .fromList = true,
               .archive = "c:\\my dir\\eve.zip", .compression = 0, .commentFile = "c:\\note.txt",
               .password = "my pass"},
         .line = "c:\\tolvane\\tvndexin c:\\pkzip.exe\"-Pe0-s\\\"my pass\\\" -z \\\"c:\\my "
                 "dir\\eve.zip\\\" @c:\\tvn.tmp\"c:\\note.txt c:\\tolvane.res"},
    };
    for (const Case& c : cases) {
        // The specification is split on the way: c:\docs\*.txt leaves c:*.txt in the line, and its
        // directory goes into the source directory. A list turns on list-file mode instead, which
        // gives -P and @c:\tvn.tmp.
        const core::BackupInputs in = core::BatchBackupInputs(c.b);
        EXPECT_EQ(core::backupCommandLine(in, "c:\\tolvane\\", "c:\\", "c:\\tvn.tmp"),
                  QString::fromUtf8(c.line))
            << c.what;
    }
    // A list goes in as "More files" alone: its list file holds exactly its entries.
    const core::BackupInputs in = core::BatchBackupInputs(cases[2].b);
    // The entries come out in the order given, paths untouched.
    EXPECT_EQ(core::backupListLines(in), QStringList({"c:\\docs\\*.txt", "c:\\other\\*.dat"}));
}

TEST(BatchRestore, ArchiverByNameAndTheWindowsArguments) {
    // Addresses are compared, so each archiver has to be one lasting object. The extension counts
    // without regard to case, and a numbered one such as .a01 belongs to ARJ, but .abc does not,
    // although it too begins with an a.
    EXPECT_EQ(core::BatchRestorer("EVE.ZIP"), &core::ZipRestorer());
    EXPECT_EQ(core::BatchRestorer("eve.arj"), &core::ArjRestorer());
    EXPECT_EQ(core::BatchRestorer("eve.a01"), &core::ArjRestorer());
    EXPECT_EQ(core::BatchRestorer("eve.lzh"), &core::LhaRestorer());
    EXPECT_EQ(core::BatchRestorer("eve.tar"), nullptr);
    EXPECT_EQ(core::BatchRestorer("eve.abc"), nullptr);

    const core::RestoreOptions o = core::BatchRestoreOptions(
        {.archive = "d:\\backup\\eve.zip", .destination = "c:\\back", .onlyNewer = true,
         .overwrite = true, .password = "pw"});
    // d for subdirectories and o for overwriting share one switch, -do; newer and the password get
    // their own. c:\back gains a closing backslash, while the root in the next case keeps the one
    // it has. The blanks at both ends are part of the string.
    EXPECT_EQ(core::ZipRestoreArguments(o), QStringLiteral(" -do -n -spw d:\\backup\\eve.zip c:\\back\\ "));
    const core::RestoreOptions root = core::BatchRestoreOptions({.archive = "a:\\eve.zip", .destination = "c:\\"});
    EXPECT_EQ(core::ZipRestoreArguments(root), QStringLiteral(" -d a:\\eve.zip c:\\ "));
}

TEST(SplitDosPath, RootDirectoryAndName) {
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
    } cases[] = {
        {"c:\\docs\\a.txt", "c:\\docs", "a.txt"},
        {"c:\\a.txt", "c:\\", "a.txt"},
        {"c:\\my dir\\sub\\*.*", "c:\\my dir\\sub", "*.*"},
    };
    for (const Case& c : cases) {
        const core::DosPathParts p = core::SplitDosPath(c.path);
        EXPECT_EQ(p.dir, QString::fromUtf8(c.dir)) << c.path;
        EXPECT_EQ(p.name, QString::fromUtf8(c.name)) << c.path;
    }
}

TEST(BatchExitStatus, ByTheTablesRow) {
    // Builds the outcome of a job that ran to its end, so the lines below differ only in the code.
    auto done = [](int code) {
        core::JobOutcome o;
        o.kind = core::JobOutcome::Kind::Done;
        o.code = code;
        return o;
    };
    const core::ExitTable& backup = core::backupExitTable();
    const core::ExitTable& restore = core::ZipRestoreTable();
    EXPECT_EQ(core::BatchExitStatus(backup, done(0)), 0);
    // Codes such as 12 and 21 pass through unchanged. 255 and 345 do have messages of their own in
    // the backup table, yet they come out as kBatchOtherCode, as does -1.
    EXPECT_EQ(core::BatchExitStatus(backup, done(12)), 12);    // "Nothing to do!"
    EXPECT_EQ(core::BatchExitStatus(backup, done(21)), 21);    // the shared too-many-files message
    EXPECT_EQ(core::BatchExitStatus(backup, done(255)), core::kBatchOtherCode);
    EXPECT_EQ(core::BatchExitStatus(backup, done(345)), core::kBatchOtherCode);
    EXPECT_EQ(core::BatchExitStatus(backup, done(-1)), core::kBatchOtherCode);
    EXPECT_EQ(core::BatchExitStatus(restore, done(1)), 1);     // PKUNZIP's warning is a message
    EXPECT_EQ(core::BatchExitStatus(restore, done(9)), 9);
    // Here the kind alone decides: without a finished job there is no code to pass on, whichever
    // table is used.
    core::JobOutcome notRun;
    notRun.kind = core::JobOutcome::Kind::ResultUnreadable;
    EXPECT_EQ(core::BatchExitStatus(backup, notRun), core::kBatchNotRun);
    notRun.kind = core::JobOutcome::Kind::StartFailed;
    EXPECT_EQ(core::BatchExitStatus(restore, notRun), core::kBatchNotRun);
}

}  // namespace
