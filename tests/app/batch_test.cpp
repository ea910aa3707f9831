// Unattended runs: the real program (tolvane --backup / --restore) in a temporary prefix, with
// TVNDEXIN and the real stand-in PKZIP and PKUNZIP; the archives are checked with Info-ZIP's
// unzip.
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/batch_command.h"
#include "core/runlock.h"
#include "core/state.h"
#include "platform/prefix.h"
#include "selection/savedlist.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

// In tolvane() a status of -1 means that the program was ended by a signal. It cannot be mistaken
// for an exit code, since those run from 0 to 255.
struct Ran {
    int status = -1;
    QString out;
    QString err;
};

// Runs the real program against a prefix that belongs to one test. GoogleTest makes a new fixture
// object for each TEST_F, so archives, locks and deleted sources of one test cannot reach another.
class BatchRun : public ::testing::Test {
protected:
    testsupport::TempPrefix prefix;

    // The three sources differ in extension and depth so that a member list shows which rule chose
    // it: "*.txt" gives a.txt, "*.*" gives a.txt and b.dat, and "--recurse" adds sub/c.txt.
    void SetUp() override {
        prefix.write("c:\\docs\\a.txt", "alpha\n");
        prefix.write("c:\\docs\\b.dat", "bravo\n");
        prefix.write("c:\\docs\\sub\\c.txt", "charlie\n");
        prefix.mkdir("c:\\backup");
        prefix.mkdir("c:\\restored");
    }

    // The program as a script would start it, without a display.
    Ran tolvane(const QStringList& args, const QByteArray& input = QByteArray(),
                const std::vector<std::pair<QString, QString>>& extraEnv = {}) const {
        QProcess p;
        // The environment starts as a copy of the test's own, so PATH and the like still reach the
        // program and the tools it starts.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOLVANE_PREFIX"), QString::fromStdString(prefix.root().string()));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Inserted after the removals above, so a test can put a variable such as DISPLAY back
        // with a value of its own.
        for (const auto& [name, value] : extraEnv) env.insert(name, value);
        p.setProcessEnvironment(env);
        p.start(QString::fromStdString((plat::binDir() / "tolvane").string()), args);
        p.write(input);
        // Closing the channel gives the program end-of-file after `input`. Without it, a run that
        // reads standard input would wait until the time limit.
        p.closeWriteChannel();
        p.waitForFinished(60000);
        Ran r;
        // QProcess reports an end by signal as CrashExit, and the exit code means nothing then.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // unzip with its arguments; the exit code and what it printed.
    static Ran unzip(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("unzip"), args);
        p.waitForFinished(60000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // Reads the AES-256 archives, which Info-ZIP's unzip does not decrypt. Standard input is the
    // null device, so a question from 7zz meets end-of-file instead of holding up the test.
    static Ran sevenZip(const QStringList& args) {
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral("7zz"), args);
        p.waitForFinished(60000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    QString hostText(const std::string& dos) const { return QString::fromStdString(prefix.host(dos).string()); }
    // Asks unzip for bare member names, one to a line. The result is sorted, so an expected list
    // must be in sorted order too and says nothing about the order inside the archive. The check
    // is an EXPECT because ASSERT macros can only be used in functions that return void.
    QStringList members(const std::string& dosArchive) const {
        Ran r = unzip({QStringLiteral("-Z1"), hostText(dosArchive)});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        QStringList names = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        names.sort();
        return names;
    }
    // Has unzip read the members through and compare their checksums, without writing files. A
    // password is passed only when one is given, and the archive name goes last, after the
    // options.
    void expectIntact(const std::string& dosArchive, const QString& password = QString()) const {
        QStringList args{QStringLiteral("-tq")};
        if (!password.isEmpty()) args << QStringLiteral("-P") << password;
        Ran r = unzip(args << hostText(dosArchive));
        EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    }
    // The mode is the caller's choice, including one that others can read. It is set by chmod()
    // after the write because the umask does not cut chmod() as it would a mode given at creation.
    void writePrivate(const std::string& dos, const std::string& content, mode_t mode) const {
        prefix.write(dos, content);
        ::chmod(prefix.host(dos).c_str(), mode);
    }
};

// The runs build on each other through one archive: the first makes it, the second finds it up to
// date, the third replaces one member. Their order matters.
TEST_F(BatchRun, BacksUpOneSpecificationRecursingAndUpdates) {
    // The archive named by its Linux path, the sources by their DOS path.
    const QString archive = hostText("c:\\backup\\docs.zip");
    Ran r = tolvane({"--backup", "--files", "c:\\docs\\*.*", "--recurse", archive});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
    // With one specification the member names are relative to its directory: "sub/c.txt", not
    // "docs/sub/c.txt".
    EXPECT_EQ(members("c:\\backup\\docs.zip"), QStringList({"a.txt", "b.dat", "sub/c.txt"}));
    expectIntact("c:\\backup\\docs.zip");

    // Nothing changed: PKZIP's "Nothing to do!" and its code for the script.
    r = tolvane({"--backup", "--files", "c:\\docs\\*.*", "--recurse", "--update", archive});
    EXPECT_EQ(r.status, 12);
    EXPECT_EQ(r.err, QStringLiteral("Nothing to do!\n"));

    // A changed file replaces its member; the others stay.
    prefix.write("c:\\docs\\a.txt", "alpha, changed\n");
    // The access time is left alone and the modification time set two minutes ahead. ZIP's DOS
    // time field counts in steps of two seconds, so a file rewritten within the same step could
    // look no newer than its member and "--update" would pass it over.
    struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 120, 0}};
    ::utimensat(AT_FDCWD, prefix.host("c:\\docs\\a.txt").c_str(), later, 0);
    // The directory is named without "*.*" this time. It has to lead to the same member names, or
    // the list checked below would show added members instead of a replaced one.
    r = tolvane({"--backup", "--files", "c:\\docs", "--recurse", "--update", archive});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(unzip({"-p", archive, "a.txt"}).out, QStringLiteral("alpha, changed\n"));
    EXPECT_EQ(members("c:\\backup\\docs.zip"), QStringList({"a.txt", "b.dat", "sub/c.txt"}));
}

TEST_F(BatchRun, BacksUpASavedListOfSeveralSpecificationsWithAComment) {
    prefix.write("c:\\other\\d.txt", "delta\n");
    prefix.write("c:\\other\\e.dat", "echo\n");
    // A bare name after "--list" is looked up in c:\tolvane, so the list is stored there.
    // formatSavedList() adds the line ends and the closing empty line that mark a complete list.
    prefix.write("c:\\tolvane\\evening.sav",
                 selection::formatSavedList({"c:\\docs\\*.txt", "c:\\other\\*.dat"}).toStdString());
    prefix.write("c:\\note.txt", "Evening backup\r\n");
    Ran r = tolvane({"--backup", "--list", "evening.sav", "--comment", "c:\\note.txt",
                     "c:\\backup\\evening.zip"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // With several specifications the members carry their directory's name, unlike the single
    // specification above. The result also shows that each pattern kept to its own directory:
    // b.dat and d.txt are not there.
    EXPECT_EQ(members("c:\\backup\\evening.zip"), QStringList({"docs/a.txt", "other/e.dat"}));
    // The list file made for the job must be gone once the run has ended.
    EXPECT_FALSE(prefix.exists(core::kListFile));
    expectIntact("c:\\backup\\evening.zip");
    EXPECT_TRUE(unzip({"-z", hostText("c:\\backup\\evening.zip")}).out.contains("Evening backup"));
}

// Takes one password file through refusal, two kinds of encryption and restore. The first two runs
// have the same command line and differ only in the file's mode, so the refusal can come from
// nothing else.
TEST_F(BatchRun, PasswordComesFromAPrivateFileOnly) {
    writePrivate("c:\\secret.pw", "my pass\n", 0644);
    Ran r = tolvane({"--backup", "--files", "c:\\docs\\*.txt", "--password-file",
                     hostText("c:\\secret.pw"), "c:\\backup\\locked.zip"});
    EXPECT_EQ(r.status, 120);
    EXPECT_TRUE(r.err.contains("chmod 600")) << r.err.toStdString();
    EXPECT_FALSE(prefix.exists("c:\\backup\\locked.zip"));

    ::chmod(prefix.host("c:\\secret.pw").c_str(), 0600);
    r = tolvane({"--backup", "--files", "c:\\docs\\*.txt", "--password-file",
                 hostText("c:\\secret.pw"), "c:\\backup\\locked.zip"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // AES-256 by default; the old ZIP 2.0 encryption with --zip20-encryption.
    EXPECT_TRUE(sevenZip({"l", "-slt", "-pnone", hostText("c:\\backup\\locked.zip")}).out.contains("Method = AES-256"));
    // Reading the member back with the bare password also shows that the line feed ending the
    // password file is not taken as part of it.
    EXPECT_EQ(sevenZip({"e", "-so", "-pmy pass", hostText("c:\\backup\\locked.zip"), "a.txt"}).out,
              QStringLiteral("alpha\n"));
    r = tolvane({"--backup", "--files", "c:\\docs\\*.txt", "--zip20-encryption", "--password-file",
                 hostText("c:\\secret.pw"), "c:\\backup\\old.zip"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The older encryption is one that unzip can read, so the usual check works here.
    expectIntact("c:\\backup\\old.zip", "my pass");
    EXPECT_EQ(unzip({"-P", "my pass", "-p", hostText("c:\\backup\\old.zip"), "a.txt"}).out,
              QStringLiteral("alpha\n"));
    // A wrong password has to fail. Without this check an archive that was never encrypted would
    // pass the lines above, since unzip has no use for a password there.
    EXPECT_NE(unzip({"-tq", "-P", "other", hostText("c:\\backup\\old.zip")}).status, 0);

    // The restore with the same file, and with the password on standard input.
    r = tolvane({"--restore", "--password-file", hostText("c:\\secret.pw"),
                 "c:\\backup\\locked.zip", "c:\\restored"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(prefix.read("c:\\restored\\a.txt"), "alpha\n");
    // A new directory, so the a.txt read below cannot be the one left by the restore before it.
    prefix.mkdir("c:\\again");
    r = tolvane({"--restore", "--password", "c:\\backup\\locked.zip", "c:\\again"}, "my pass\n");
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(prefix.read("c:\\again\\a.txt"), "alpha\n");
}

// On a terminal: asked twice, never echoed.
TEST_F(BatchRun, AsksThePasswordOnATerminalWithoutEcho) {
    const std::string exe = (plat::binDir() / "tolvane").string();
    int terminal = -1;
    // forkpty() makes one pseudo-terminal the child's standard input, output and error, so
    // prompts, messages and any echo arrive together on `terminal`. Should execl() fail, the child
    // leaves by _exit(127); returning would let a second copy of the test program run on.
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("TOLVANE_PREFIX", prefix.root().c_str(), 1);
        ::unsetenv("DISPLAY");
        ::execl(exe.c_str(), exe.c_str(), "--backup", "--password", "--files", "c:\\docs\\*.txt",
                "c:\\backup\\typed.zip", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Collects the whole output and is never cleared, as the echo check at the end needs all of
    // it. Each wait therefore searches from the start. That works because the two prompts differ
    // in case: "Repeat password: " does not contain "Password: ", and the first prompt cannot
    // satisfy the second wait.
    std::string seen;
    // Reads what the program writes until `text` shows (or it ends).
    auto waitFor = [&](const std::string& text) {
        // At most 600 polls of 100 ms, so a silent program is given up after about a minute. Once
        // the child has closed its side, read() on the terminal fails under Linux, and that ends
        // the loop early.
        for (int i = 0; i < 600 && seen.find(text) == std::string::npos; ++i) {
            pollfd p{terminal, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[512];
            const ssize_t n = ::read(terminal, buf, sizeof buf);
            if (n <= 0) break;
            seen.append(buf, std::size_t(n));
        }
        return seen.find(text) != std::string::npos;
    };
    EXPECT_TRUE(waitFor("Password: "));
    // Typed only after the prompt: while echo is still on, the terminal itself would copy the
    // characters into `seen`. The count of 9 is eight characters and the line feed.
    ASSERT_EQ(::write(terminal, "typed pw\n", 9), 9);
    EXPECT_TRUE(waitFor("Repeat password: "));
    ASSERT_EQ(::write(terminal, "typed pw\n", 9), 9);
    // A text the program is not expected to print, so this wait reads on until the terminal
    // closes, and its result is not used. It keeps the child from blocking on a full terminal
    // buffer and completes `seen` for the echo check.
    waitFor("<the end>");
    int status = 0;
    // A program still waiting for input fails the test instead of hanging it.
    pid_t ended = 0;
    // waitpid() with WNOHANG returns 0 while the child still runs; 300 rounds of 100 ms allow it
    // about 30 seconds more.
    for (int i = 0; i < 300 && (ended = ::waitpid(pid, &status, WNOHANG)) == 0; ++i) ::usleep(100 * 1000);
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(terminal);
    // Also catches the child killed just above: its status then tells of a signal, not an exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
    EXPECT_EQ(seen.find("typed pw"), std::string::npos) << "echoed: " << seen;
    EXPECT_EQ(sevenZip({"t", "-ptyped pw", hostText("c:\\backup\\typed.zip")}).status, 0);   // AES-256
}

// The same sources go through a failing run and then a good one. The failing run comes first
// because the good one removes a.txt and b.dat, which would leave nothing to show that a failure
// spares them.
TEST_F(BatchRun, DeletesSourcesOnlyAfterAGoodArchive) {
    // A damaged archive to update: PKZIP fails and every source stays.
    prefix.write("c:\\backup\\bad.zip", "not an archive");
    Ran r = tolvane({"--backup", "--files", "c:\\docs\\*.*", "--update", "--delete-after",
                     "c:\\backup\\bad.zip"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, QStringLiteral("Error in ZIP file. Use Zelkora!\n"));
    EXPECT_EQ(prefix.read("c:\\docs\\a.txt"), "alpha\n");
    EXPECT_EQ(prefix.read("c:\\docs\\b.dat"), "bravo\n");
    // The damaged archive must stay byte for byte too, not be replaced by a new one.
    EXPECT_EQ(prefix.read("c:\\backup\\bad.zip"), "not an archive");

    r = tolvane({"--backup", "--files", "c:\\docs\\*.*", "--delete-after", "c:\\backup\\moved.zip"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The sources are gone by now, so the archive holds the only copy; it is tested before their
    // absence is.
    expectIntact("c:\\backup\\moved.zip");
    EXPECT_EQ(members("c:\\backup\\moved.zip"), QStringList({"a.txt", "b.dat"}));
    EXPECT_FALSE(prefix.exists("c:\\docs\\a.txt"));
    EXPECT_FALSE(prefix.exists("c:\\docs\\b.dat"));
    EXPECT_TRUE(prefix.exists("c:\\docs\\sub\\c.txt"));   // not recursed: not in the archive
}

TEST_F(BatchRun, RestoresToSubdirectoriesOrFlat) {
    ASSERT_EQ(tolvane({"--backup", "--files", "c:\\docs", "--recurse", "c:\\backup\\all.zip"}).status, 0);
    // The destination is a Linux path here and a DOS path in the second restore; both forms have
    // to work.
    Ran r = tolvane({"--restore", "c:\\backup\\all.zip", hostText("c:\\restored")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(prefix.read("c:\\restored\\sub\\c.txt"), "charlie\n");

    prefix.mkdir("c:\\flat");
    r = tolvane({"--restore", "--no-subdirs", "c:\\backup\\all.zip", "c:\\flat"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(prefix.read("c:\\flat\\c.txt"), "charlie\n");
    // c.txt in the right place is not enough: a flat restore must not make the member's directory
    // either.
    EXPECT_FALSE(prefix.exists("c:\\flat\\sub"));
}

// Statuses a script tests, and that a refused command line touches nothing.
TEST_F(BatchRun, StatusesOfRefusedAndFailedRuns) {
    // One row for each run. `message` need only occur somewhere in the error output, so a row can
    // give just the telling part of a longer sentence. A missing archive ends with 9, while the
    // rows about the command line or the files it names end with 120.
    struct Case {
        const char* what;
        QStringList args;
        int status;
        const char* message;
    } cases[] = {
        {.what = "missing archive", .args = {"--restore", "c:\\backup\\none.zip", "c:\\restored"},
         .status = 9, .message = "File not found!"},
        {.what = "bad option", .args = {"--backup", "--files", "c:\\docs\\*.*", "--fast", "c:\\backup\\x.zip"},
         .status = 120, .message = "Unknown option --fast."},
        {.what = "missing list", .args = {"--backup", "--list", "nosuch.sav", "c:\\backup\\x.zip"},
         .status = 120, .message = "Cannot read the saved list c:\\tolvane\\nosuch.sav."},
        {.what = "bad archive name", .args = {"--backup", "--files", "c:\\docs\\*.*", "c:\\backup\\x.tar"},
         .status = 120, .message = "cannot be the name of a backup"},
        {.what = "missing comment file",
         .args = {"--backup", "--files", "c:\\docs\\*.*", "--comment", "c:\\none.txt", "c:\\backup\\x.zip"},
         .status = 120, .message = "Cannot read the comment file c:\\none.txt."},
        {.what = "mistyped mode", .args = {"--bakup", "--files", "c:\\docs\\*.*", "c:\\backup\\x.zip"},
         .status = 120, .message = "The first argument must be --backup, --restore or --help."},
        {.what = "no destination", .args = {"--restore", "c:\\backup\\none.zip"},
         .status = 120, .message = "--restore needs an archive and a destination directory."},
    };
    // EXPECT lets the remaining rows run after a failure, and `what` names the row that failed.
    for (const Case& c : cases) {
        Ran r = tolvane(c.args);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << c.what << ": " << r.err.toStdString();
    }
    // Checked once after the loop: the refused backups name x.zip or x.tar, so a single run that
    // went ahead would leave one of them.
    EXPECT_FALSE(prefix.exists("c:\\backup\\x.zip"));
    EXPECT_FALSE(prefix.exists("c:\\backup\\x.tar"));
    EXPECT_FALSE(prefix.exists("c:\\tolvane.res"));
}

// A mistyped source directory ("dokz" for "docs") is "File not found!" (9): nothing is archived,
// and "--delete-after" deletes nothing; the files of the drive's current directory, which the
// drive-relative specification would have named, stay out of it. So does a saved list naming
// such a directory.
TEST_F(BatchRun, AMissingSourceDirectoryIsFileNotFoundAndNothingIsArchivedOrDeleted) {
    // Two files in the root of the drive that "*.txt" would match if the missing directory were
    // dropped from the specification. With "--delete-after" they would then be lost, so their
    // content is checked after the run.
    prefix.write("c:\\letter.txt", "a letter\n");
    prefix.write("c:\\notes.txt", "notes\n");
    Ran r = tolvane({"--backup", "--files", "c:\\dokz\\*.txt", "--delete-after", "c:\\backup\\out.zip"});
    EXPECT_EQ(r.status, 9) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("File not found!")) << r.err.toStdString();
    EXPECT_FALSE(prefix.exists("c:\\backup\\out.zip"));
    EXPECT_EQ(prefix.read("c:\\letter.txt"), "a letter\n");
    EXPECT_EQ(prefix.read("c:\\notes.txt"), "notes\n");

    // The first specification is good and the second names the missing directory. One bad entry
    // must fail the run as a whole: a.txt matches the good entry and still has to be there
    // afterwards, with no archive made.
    prefix.write("c:\\tolvane\\evening.sav", "c:\\docs\\*.txt\r\nc:\\dokz\\*.txt\r\n\r\n");
    r = tolvane({"--backup", "--list", "evening.sav", "--delete-after", "c:\\backup\\out.zip"});
    EXPECT_EQ(r.status, 9) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("File not found!")) << r.err.toStdString();
    EXPECT_FALSE(prefix.exists("c:\\backup\\out.zip"));
    EXPECT_EQ(prefix.read("c:\\docs\\a.txt"), "alpha\n");
}

// Passwords a batch run cannot use, each said in plain words with 120: a NUL byte in the
// password file (it used to end as 121, "TVNDEXIN.EXE is missing"), a double quote (16, "An
// error occured!").
TEST_F(BatchRun, APasswordWithANulOrADoubleQuoteIsRefusedWith120) {
    struct Case {
        const char* what;
        // A std::string because the content may hold a NUL. The first row gives the length 8,
        // counting the NUL and the line feed; without it the constructor would stop at the NUL and
        // store just two characters.
        std::string content;
        const char* message;
    } cases[] = {
        {"NUL", std::string("my\0pass\n", 8), "holds a NUL byte"},
        {"double quote", "my\"pass\n", "cannot hold a double quote"},
    };
    for (const Case& c : cases) {
        // Mode 0600 passes the permission check, so a refusal must come from the content.
        writePrivate("c:\\secret.pw", c.content, 0600);
        Ran r = tolvane({"--backup", "--files", "c:\\docs\\*.txt", "--password-file",
                         hostText("c:\\secret.pw"), "c:\\backup\\locked.zip"});
        EXPECT_EQ(r.status, 120) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << c.what << ": " << r.err.toStdString();
        EXPECT_FALSE(prefix.exists("c:\\backup\\locked.zip")) << c.what;
    }
}

// The window without a display: a plain message and status 1, not an abort.
TEST_F(BatchRun, TheWindowWithoutADisplaySaysSoAndEnds) {
    // tolvane() takes the display variables out of the environment, so this run has no display
    // even when the tests are started from a desktop.
    Ran r = tolvane({"-x"});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("there is no display")) << r.err.toStdString();
    // A DISPLAY left over from a session that has gone (no X server on it).
    r = tolvane({"-x"}, {}, {{"DISPLAY", ":787"}});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("there is no display")) << r.err.toStdString();
}

// A Tolvane window left open holds the prefix: the evening backup runs beside it with files of
// its own, so the window's result and list files stay as they are, and nothing of the run is
// left behind.
TEST_F(BatchRun, RunsBesideAWindowWithFilesOfItsOwn) {
    // The test plays the window by holding the prefix lock itself. O_CLOEXEC keeps the descriptor
    // from the programs started below, so the lock stays with the test alone until close().
    const int fd = ::open(plat::prefixLockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // Contents that no run would write, so the comparison at the end notices a file that was
    // rewritten as well as one that was deleted.
    prefix.write("c:\\tvn.tmp", "the window's list\r\n");
    prefix.write("c:\\tolvane.res", "7");
    Ran r = tolvane({"--backup", "--recurse", "--files", "c:\\docs\\*.*", "c:\\backup\\beside.zip"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(members("c:\\backup\\beside.zip"),
              (QStringList{"a.txt", "b.dat", "sub/c.txt"}));
    r = tolvane({"--restore", "c:\\backup\\beside.zip", "c:\\restored"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(prefix.exists("c:\\restored\\sub\\c.txt"));
    ::close(fd);
    EXPECT_EQ(prefix.read("c:\\tvn.tmp"), "the window's list\r\n");
    EXPECT_EQ(prefix.read("c:\\tolvane.res"), "7");
    // rfind() with position 0 matches only at the start of a name, so a leftover "tvn-..." file
    // fails the test while the window's own tvn.tmp does not.
    for (const auto& e : fs::directory_iterator(prefix.driveC()))
        EXPECT_NE(e.path().filename().string().rfind("tvn-", 0), 0u) << e.path();
}

// Two jobs on one archive exclude each other: a run finds the archive's lock held (by another
// run, or by a window's backup) and ends with 122 in plain words, touching nothing.
TEST_F(BatchRun, ARunOnAnArchiveAnotherJobHoldsEndsWith122) {
    ASSERT_EQ(tolvane({"--backup", "--files", "c:\\docs\\*.*", "c:\\backup\\held.zip"}).status, 0);
    const std::string before = prefix.read("c:\\backup\\held.zip");
    // Gives the refused backup something new to store. If it went ahead in spite of the lock, the
    // archive would differ from `before`.
    prefix.write("c:\\docs\\new.txt", "new\n");
    {
        // The lock lives as long as this block. Its end lets the lock go, which the last run of
        // the test relies on.
        core::ArchiveLock other(QStringLiteral("c:\\backup\\held.zip"));
        ASSERT_EQ(other.state(), core::ArchiveLock::State::Held);
        // The backup names the archive in capitals and must still meet the lock taken under the
        // small-letter name, because DOS names do not differ by case.
        for (const QStringList& args :
             {QStringList{"--backup", "--files", "c:\\docs\\*.*", "c:\\BACKUP\\HELD.ZIP"},
              QStringList{"--restore", "c:\\backup\\held.zip", "c:\\restored"}}) {
            Ran r = tolvane(args);
            EXPECT_EQ(r.status, 122) << args.join(' ').toStdString();
            EXPECT_TRUE(r.err.contains("is in use by another backup or restore")) << r.err.toStdString();
        }
        EXPECT_EQ(prefix.read("c:\\backup\\held.zip"), before);
        EXPECT_FALSE(prefix.exists("c:\\restored\\docs"));
    }
    // Once the other one has ended, the archive is free again.
    EXPECT_EQ(tolvane({"--backup", "--files", "c:\\docs\\*.*", "c:\\backup\\held.zip"}).status, 0);
}

TEST_F(BatchRun, HelpListsEveryOption) {
    Ran r = tolvane({"--help"});
    EXPECT_EQ(r.status, 0);
    // This list is kept by hand, so a new option is checked here only after it has been added.
    for (const char* option : {"--list", "--files", "--recurse", "--store-paths", "--no-store-paths",
                               "--update", "--delete-after", "--comment", "--compression", "--newer",
                               "--subdirs", "--no-subdirs", "--overwrite", "--password-file",
                               "--password", "--quiet", "--zip20-encryption"})
        EXPECT_TRUE(r.out.contains(QLatin1String(option))) << option;
}

// The command line alone, no file looked at.
TEST(ParseBatchCommand, OptionsAndErrors) {
    // Shared by the calls below; the parser fills it when it returns no command.
    QString error;
    // Mixes both ways of giving a value, "--list=eve.sav" and "--compression extra". The files
    // named need not exist, since parsing opens none of them.
    std::optional<app::BatchCommand> c = app::ParseBatchCommand(
        {"--backup", "--list=eve.sav", "--recurse", "--no-store-paths", "--compression", "extra",
         "--password-file", "/home/ann/pw", "d:\\eve.zip"},
        &error);
    // ASSERT, not EXPECT: the lines below read through the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(c) << error.toStdString();
    EXPECT_EQ(c->listFile, QStringLiteral("eve.sav"));
    EXPECT_TRUE(c->recurse);
    EXPECT_FALSE(c->storePaths);
    // The word "extra" is turned into the number 4 while parsing.
    EXPECT_EQ(c->compression, 4);
    EXPECT_EQ(c->passwordFile, QStringLiteral("/home/ann/pw"));
    EXPECT_EQ(c->archive, QStringLiteral("d:\\eve.zip"));

    // After "--" nothing is taken as an option, so an archive name may begin with a dash. Without
    // it "-odd.zip" would be read as an option.
    c = app::ParseBatchCommand({"--restore", "--newer", "--no-subdirs", "--", "-odd.zip", "c:\\"}, &error);
    ASSERT_TRUE(c) << error.toStdString();
    EXPECT_TRUE(c->onlyNewer);
    EXPECT_FALSE(c->toSubdirs);
    EXPECT_EQ(c->archive, QStringLiteral("-odd.zip"));

    // Each row breaks one rule: an option of the other mode, an unknown, missing or unwanted
    // value, or a wrong number of sources, archives or password options. Naming no source and
    // naming both kinds give the same message. "--password" refuses a value, so a password cannot
    // be given on the command line itself.
    struct Bad {
        QStringList args;
        const char* error;
    } bad[] = {
        {{"--backup", "--newer", "--files", "x", "a.zip"}, "--newer does not belong to --backup."},
        {{"--restore", "--recurse", "a.zip", "c:\\"}, "--recurse does not belong to --restore."},
        {{"--backup", "--files", "x", "--compression", "best", "a.zip"}, "--compression does not know \"best\"."},
        {{"--backup", "--files", "x", "--comment"}, "--comment needs a value (FILE)."},
        {{"--backup", "--files", "x", "--recurse=yes", "a.zip"}, "--recurse takes no value."},
        {{"--backup", "a.zip"}, "--backup needs either --list or --files."},
        {{"--backup", "--files", "x", "--list", "y.sav", "a.zip"}, "--backup needs either --list or --files."},
        {{"--backup", "--files", "x", "a.zip", "b.zip"}, "--backup needs one archive name."},
        {{"--restore", "--password", "--password-file", "p", "a.zip", "c:\\"},
         "Give either --password-file or --password."},
        {{"--backup", "--password=secret", "--files", "x", "a.zip"}, "--password takes no value."},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(app::ParseBatchCommand(b.args, &error)) << b.error;
        // The whole text is compared, unlike the partial matches in the runs above, so a reworded
        // message has to be changed here too. As `error` is shared by the rows, a row that left it
        // unset would show the text of the row before and fail.
        EXPECT_EQ(error, QString::fromUtf8(b.error));
    }
}

}  // namespace
