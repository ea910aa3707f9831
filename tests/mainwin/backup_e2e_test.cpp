// Real backups through the main window: "&Execute" runs TVNDEXIN and the stand-in PKZIP, and
// Info-ZIP's own tools check the archive.
#include <sys/mount.h>

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "backup_fixture.h"
#include "core/settings.h"
#include "mainwin/backup_panel.h"
#include "mainwin/backup_targetname.h"
#include "platform/prefix.h"

namespace fs = std::filesystem;

namespace {

// What a checking tool left behind. The code stays -1 if the program did not end normally, which
// no expected result matches; only standard output is kept.
struct ToolOutput {
    int code = -1;
    QString out;
};

// Runs an Info-ZIP tool (argument vector, no shell); `password` goes in through UNZIP.
ToolOutput tool(const QString& program, const QStringList& args, const QString& password = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // unzip takes extra options from this variable. The inner quotes keep a password with a blank,
    // such as "my pass", in one piece.
    if (!password.isEmpty()) env.insert("UNZIP", "-P \"" + password + "\"");
    p.setProcessEnvironment(env);
    // A tool that reads standard input meets its end at once instead of holding up the test.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput())};
}

// One name per line, sorted, so that comparisons do not depend on the order in which the members
// were stored. The empty piece after the last line break is dropped.
QStringList members(const fs::path& zip) {
    QStringList names = tool("zipinfo", {"-1", QString::fromStdString(zip.string())})
                            .out.split('\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

// unzip -p writes only the member's content to standard output. A wrong password is not reported
// here; it shows as a text that differs from the expected one.
QString memberText(const fs::path& zip, const QString& name, const QString& password = {}) {
    return tool("unzip", {"-p", QString::fromStdString(zip.string()), name}, password).out;
}

// Binary, so that CR LF pairs survive for comparison. A missing file gives an empty string. The
// extra parentheses keep the line from being read as a function declaration.
std::string readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

// Sends the archives to c:\out, apart from the sources, so that an archive does not turn up among
// the files to be backed up.
class BackupEndToEnd : public backuptest::BackupWindow {
protected:
    void SetUp() override {
        // Checked before the window is set up: without both programs no backup can run, and the
        // tests are skipped rather than failed.
        if (!fs::exists(plat::binDir() / "tvndexin") || !fs::exists(plat::binDir() / "pkzip"))
            GTEST_SKIP() << "tvndexin or the stand-in pkzip is not built";
        BackupWindow::SetUp();
        fs::create_directories(prefix->driveC() / "out");
        ASSERT_TRUE(f->backupPanel()->Drive2->setDrive("c:"));
        ASSERT_TRUE(f->backupPanel()->Dir2->setPath("c:\\out"));
    }
    fs::path archive(const char* name) const { return prefix->driveC() / "out" / name; }

    // "&Execute" with the archive name given; the current-directory box and the clean-up
    // questions are answered from `answers` (in order).
    void execute(const QString& archiveName, std::initializer_list<int> answers = {}) {
        f->backupPanel()->Text2->setText(archiveName);
        // Earlier runs are forgotten, so boxes()[0] is the first box of this run.
        boxes->clear();
        // Answers are used up in order and this box comes first; a question expected ahead of it
        // would receive the wrong answer.
        boxes->expect(plat::IDOK);   // the current directory
        for (int a : answers) boxes->expect(a);
        f->backupPanel()->Command4->click();
        // An answer left over means that an expected question was not asked.
        EXPECT_EQ(boxes->pending(), 0) << boxes->texts().join(" | ").toStdString();
    }
};

TEST_F(BackupEndToEnd, RecurseWithPathnamesAndWithout) {
    prefix->writeFile("drive_c/src/a.txt", "alpha");
    prefix->writeFile("drive_c/src/sub/c.txt", "gamma");
    prefix->writeFile("drive_c/src/sub/deeper/d.txt", "delta");
    openSource("c:\\src");

    // First without recursion: the files in sub must not appear. The same source is then packed
    // again with Check3D3 on.
    execute("FLAT.ZIP");
    EXPECT_EQ(members(archive("FLAT.ZIP")), QStringList{"a.txt"});
    EXPECT_EQ(boxes->boxes()[0].text, "c:\\src");   // the current directory message
    EXPECT_EQ(boxes->boxes()[0].style, 0);
    EXPECT_EQ(f->backupPanel()->Label11->caption(), "0 files selected");

    f->backupPanel()->Check3D3->click();
    execute("TREE.ZIP");
    QStringList names = members(archive("TREE.ZIP"));
    EXPECT_TRUE(names.contains("a.txt"));
    EXPECT_TRUE(names.contains("sub/c.txt"));
    EXPECT_TRUE(names.contains("sub/deeper/d.txt"));
    EXPECT_EQ(memberText(archive("TREE.ZIP"), "sub/deeper/d.txt"), "delta");
    // The new archive shows in the archive list.
    bool listed = false;
    // The list shows the name in lower case, although the file on disk is TREE.ZIP.
    for (int i = 0; i < f->backupPanel()->File2->listCount(); ++i) listed |= f->backupPanel()->File2->list(i) == "tree.zip";
    EXPECT_TRUE(listed);
}

TEST_F(BackupEndToEnd, UpdateWritesOnlyChangedFiles) {
    prefix->writeFile("drive_c/src/a.txt", "old a");
    prefix->writeFile("drive_c/src/b.txt", "old b");
    const fs::path a = prefix->driveC() / "src" / "a.txt";
    const fs::path b = prefix->driveC() / "src" / "b.txt";
    // Two days leave no doubt about which file is newer; ZIP times move in steps of two seconds,
    // so a small gap could be lost.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(a, past);
    fs::last_write_time(b, past);
    openSource("c:\\src");
    execute("UPD.ZIP");

    // b.txt changes its contents but keeps its time; a.txt is newer.
    prefix->writeFile("drive_c/src/b.txt", "new b");
    // Writing the file gave it the present time, so the old one is put back. Now only its contents
    // differ, and not even its length.
    fs::last_write_time(b, past);
    prefix->writeFile("drive_c/src/a.txt", "new a");
    f->backupPanel()->Check3D13->click();
    execute("UPD.ZIP");
    EXPECT_EQ(memberText(archive("UPD.ZIP"), "a.txt"), "new a");
    // The old text in the archive shows that the time decides and not the contents.
    EXPECT_EQ(memberText(archive("UPD.ZIP"), "b.txt"), "old b");
}

TEST_F(BackupEndToEnd, PasswordEncryptsTheMembers) {
    prefix->writeFile("drive_c/src/secret.txt", "hidden words");
    openSource("c:\\src");
    f->backupPanel()->Command2->click();
    auto* adv = controls::instance<mainwin::Form4>();
    adv->Command1->click();
    auto* pw = controls::instance<mainwin::Form2>();
    // The choice of the old encryption: clear by default, below the note.
    EXPECT_EQ(pw->Check3D1->caption(), "Old ZIP 2.0 encryption (for old unzip programs)");
    EXPECT_EQ(pw->Check3D1->value(), 0);
    EXPECT_GT(pw->Check3D1->y(), pw->Label3->y());
    pw->Text1->setText("my pass");
    pw->Text2->setText("my pass");
    pw->Command1->click();
    adv->Command3->click();

    execute("PW.ZIP", {plat::IDYES});   // "Clear password?"
    EXPECT_EQ(boxes->boxes().back().text, "Clear password?");
    EXPECT_EQ(pw->Text1->text(), "");
    EXPECT_EQ(pw->Text2->text(), "");
    const QString aes = QString::fromStdString(archive("PW.ZIP").string());
    EXPECT_TRUE(tool("7zz", {"l", "-slt", "-pnone", aes}).out.contains("Method = AES-256 Store"));
    EXPECT_EQ(tool("7zz", {"e", "-so", "-pmy pass", aes, "secret.txt"}).out, "hidden words");
    EXPECT_NE(tool("7zz", {"e", "-so", "-pwrong", aes, "secret.txt"}).out, "hidden words");

    // Checked: today's ZIP 2.0 encryption, which Info-ZIP's unzip reads.
    f->backupPanel()->Command2->click();
    adv->Command1->click();
    pw->Check3D1->click();
    EXPECT_TRUE(core::session().zip20Encryption);
    pw->Text1->setText("my pass");
    pw->Text2->setText("my pass");
    pw->Command1->click();
    adv->Command3->click();
    execute("OLD.ZIP", {plat::IDYES});
    const QString old = QString::fromStdString(archive("OLD.ZIP").string());
    EXPECT_TRUE(tool("7zz", {"l", "-slt", "-pnone", old}).out.contains("Method = ZipCrypto Store"));
    EXPECT_EQ(memberText(archive("OLD.ZIP"), "secret.txt", "my pass"), "hidden words");
    EXPECT_NE(memberText(archive("OLD.ZIP"), "secret.txt", "wrong"), "hidden words");
}

TEST_F(BackupEndToEnd, DeleteAfterBackupRemovesOnlyArchivedFiles) {
    prefix->writeFile("drive_c/src/a.txt", "alpha");
    prefix->writeFile("drive_c/src/b.doc", "beta");
    openSource("c:\\src");
    // b.doc lies in the same directory but outside this specification, so it is the file that must
    // survive.
    f->backupPanel()->Text1->setText("*.txt");
    f->backupPanel()->Check3D2->click();
    execute("MOVE.ZIP", {plat::IDYES});   // reset "Delete files after backup"
    // The literal is split because a hex escape takes in every hex digit that follows, and the
    // "De" of "Delete" would be read as part of it.
    EXPECT_EQ(boxes->boxes().back().text,
              QString::fromUtf8("Reset option: \xC2\xA8" "Delete files after backup\xC2\xA8 "));
    EXPECT_EQ(f->backupPanel()->Check3D2->value(), 0);
    EXPECT_EQ(members(archive("MOVE.ZIP")), QStringList{"a.txt"});
    EXPECT_FALSE(fs::exists(prefix->driveC() / "src" / "a.txt"));
    EXPECT_TRUE(fs::exists(prefix->driveC() / "src" / "b.doc"));
    EXPECT_EQ(f->backupPanel()->File1->listCount(), 1);   // the source list was re-read
}

TEST_F(BackupEndToEnd, NamesWithBlanksNonAsciiAndSwitchLikeNames) {
    const std::string dir = "drive_c/My Files \xC3\xA4";
    prefix->writeFile(dir + "/na\xC3\xAFve file.txt", "naive");
    // To Info-ZIP's zip, -m means move: files are deleted once they are archived. A name mistaken
    // for that switch would therefore cost the source files, which is why they are looked for
    // afterwards.
    prefix->writeFile(dir + "/-m.txt", "minus");
    prefix->writeFile(dir + "/plain.txt", "plain");
    openSource(QString::fromUtf8("c:\\My Files \xC3\xA4"));

    execute("ALL.ZIP");
    QStringList names = members(archive("ALL.ZIP"));
    EXPECT_EQ(names, (QStringList{"-m.txt", QString::fromUtf8("na\xC3\xAFve file.txt"), "plain.txt"}));
    EXPECT_EQ(memberText(archive("ALL.ZIP"), QString::fromUtf8("na\xC3\xAFve file.txt")), "naive");
    // The files stay where they were (no "m" came from a name).
    EXPECT_TRUE(fs::exists(prefix->root() / dir / "-m.txt"));

    // A switch-like name as the one specification, and in the list file.
    f->backupPanel()->Text1->setText("-m.txt");
    execute("ONE.ZIP");
    EXPECT_EQ(members(archive("ONE.ZIP")), QStringList{"-m.txt"});

    // Switches to the files picked in the list, which reach the archiver through a list file.
    // Picking two of the three shows that plain.txt stays out.
    f->backupPanel()->Check3D12->click();
    clickFile("-m.txt");
    clickFile(QString::fromUtf8("na\xC3\xAFve file.txt"));
    execute("LIST.ZIP");
    EXPECT_EQ(members(archive("LIST.ZIP")),
              (QStringList{"-m.txt", QString::fromUtf8("na\xC3\xAFve file.txt")}));
    // One name per line with CR LF, in UTF-8 and without quotes or any guard for the leading dash.
    EXPECT_EQ(readFile(prefix->driveC() / "tvn.tmp"), "-m.txt\r\nna\xC3\xAFve file.txt\r\n");
    EXPECT_TRUE(fs::exists(prefix->root() / dir / "-m.txt"));
}

TEST_F(BackupEndToEnd, CommentFileBecomesTheArchiveComment) {
    prefix->writeFile("drive_c/src/a.txt", "alpha");
    prefix->writeFile("drive_c/notes/my comment.txt", "First line\r\nSecond line\r\n");
    openSource("c:\\src");
    // Put straight into the session, as if the comment file had been chosen before; the check box
    // then turns its use on.
    core::G().session.commentFile = "c:\\notes\\my comment.txt";
    f->backupPanel()->Check3D14->setValue(1);
    execute("CMT.ZIP");
    // unzip -z prints the archive comment and does not list the members.
    ToolOutput z = tool("unzip", {"-z", QString::fromStdString(archive("CMT.ZIP").string())});
    EXPECT_TRUE(z.out.contains("First line")) << z.out.toStdString();
    EXPECT_TRUE(z.out.contains("Second line"));
}

TEST_F(BackupEndToEnd, MultiDiskToDriveAWithVerify) {
    prefix->writeFile("drive_c/src/a.txt", "alpha");
    openSource("c:\\src");
    ASSERT_TRUE(f->backupPanel()->Drive2->setDrive("a:"));
    f->backupPanel()->Check3D1->click();
    f->backupPanel()->Check3D5->click();
    // Checked before the run, from the same inputs on the window, so a wrong switch shows apart
    // from a failed backup.
    EXPECT_EQ(core::backupSwitchWord(mainwin::GatherBackupInputs(*f)), "-&v");
    execute("DISK.ZIP");
    EXPECT_EQ(members(prefix->root() / "drive_a" / "DISK.ZIP"), QStringList{"a.txt"});
}

TEST_F(BackupEndToEnd, UnusableNameAsksForTheTargetFirst) {
    prefix->writeFile("drive_c/src/a.txt", "alpha");
    openSource("c:\\src");
    // "*.ZIP" opens "Enter target filename"; its proposal is taken with "C&ontinue".
    QTimer::singleShot(0, [this] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<mainwin::FormTargetName*>(w);
            if (d && d->isVisible()) {
                // The proposal is the name of the source directory with .zip added: c:\src gives
                // src.zip.
                EXPECT_EQ(d->Text1->text(), "src.zip");
                d->Command1->click();
            }
        }
    });
    f->backupPanel()->Text2->setText("*.ZIP");
    boxes->clear();
    // One box only. execute() is not used because the name it would set is replaced during the
    // run.
    boxes->expect(plat::IDOK);
    f->backupPanel()->Command4->click();
    EXPECT_EQ(f->backupPanel()->Text2->text(), "src.zip");
    EXPECT_EQ(members(archive("src.zip")), QStringList{"a.txt"});
}

}  // namespace

// A backup that does not fit: "Disk full!", and "&Delete files after backup" deletes nothing.
TEST_F(BackupEndToEnd, DiskFullDeletesNothingAndSaysSo) {
    const fs::path small = prefix->driveC() / "small";
    fs::create_directories(small);
    // A real file system of 256 kB gives a real "no space" error, but mounting one needs rights
    // that an ordinary user lacks.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
        // No stand-in for other users: RLIMIT_FSIZE gives EFBIG (and SIGXFSZ), not a full disk.
        GTEST_SKIP() << "cannot mount a small file system here (needs root): " << std::strerror(errno);
    // Unmounts whichever way the test ends, a failed ASSERT included, and before the prefix is
    // torn down. MNT_DETACH lets go of the mount even if something still has it open.
    struct Unmount {
        fs::path dir;
        ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
    } unmount{small};

    // 2 MB that does not compress: far more than the 256 kB disk holds.
    std::string noise(2'000'000, '\0');
    std::uint32_t x = 12345;
    // A simple generator with a fixed seed, so the bytes are the same on every run. Unsigned
    // overflow wraps by definition, and the top 8 of the 32 bits are taken because the low ones
    // repeat after short periods.
    for (char& c : noise) c = char((x = x * 1103515245u + 12345u) >> 24);
    prefix->writeFile("drive_c/src/big.bin", noise);
    prefix->writeFile("drive_c/src/small.txt", "small");
    openSource("c:\\src");
    ASSERT_TRUE(f->backupPanel()->Dir2->setPath("c:\\small"));
    f->backupPanel()->Check3D2->click();   // "&Delete files after backup"

    f->backupPanel()->Text2->setText("FULL.ZIP");
    boxes->clear();
    // Here the "Disk full!" box comes ahead of the one for the current directory, so the order
    // built into execute() would not fit.
    boxes->expect(plat::IDOK);    // "Disk full!"
    boxes->expect(plat::IDOK);    // the current directory
    boxes->expect(plat::IDNO);    // keep "Delete files after backup"
    f->backupPanel()->Command4->click();
    ASSERT_FALSE(boxes->texts().isEmpty());
    EXPECT_EQ(boxes->texts()[0], "Disk full!");
    EXPECT_EQ(boxes->boxes()[0].style, 48);
    // Compared byte for byte, so a source file that was cut short would fail as well as one that
    // was deleted.
    EXPECT_EQ(readFile(prefix->driveC() / "src" / "big.bin"), noise);
    // This file would have fitted on the small disk by itself; it has to stay all the same,
    // because the backup as a whole failed.
    EXPECT_TRUE(fs::exists(prefix->driveC() / "src" / "small.txt"));
}

// A saved list naming a source directory that is not there ("dokz" for "docs"), with "&Delete
// files after backup": "File not found!", nothing archived, nothing deleted (not the files of
// the current directory either); so too when the source directory went after it was chosen.
TEST_F(BackupEndToEnd, AMissingSourceDirectoryInASavedListIsFileNotFound) {
    prefix->writeFile("drive_c/src/a.txt", "alpha");
    prefix->writeFile("drive_c/letter.txt", "a letter");
    openSource("c:\\src");
    f->backupPanel()->Text1->setText("");
    f->backupPanel()->Check3D12->click();   // "&Multiple files"
    f->backupPanel()->Check3D2->click();    // "&Delete files after backup"
    selection::moreFilesDialog().appendEntry("c:\\src\\*.txt");
    selection::moreFilesDialog().appendEntry("c:\\dokz\\*.txt");
    f->backupPanel()->Text2->setText("LIST.ZIP");
    boxes->clear();
    boxes->expect(plat::IDOK);
    f->backupPanel()->Command4->click();
    EXPECT_EQ(boxes->pending(), 0) << boxes->texts().join(" | ").toStdString();
    EXPECT_EQ(boxes->texts(), QStringList{"File not found!"});
    EXPECT_FALSE(fs::exists(archive("LIST.ZIP")));
    EXPECT_TRUE(fs::exists(prefix->driveC() / "src" / "a.txt"));
    EXPECT_TRUE(fs::exists(prefix->driveC() / "letter.txt"));
    selection::moreFilesDialog().clearEntries();

    // One specification in a directory removed after it was chosen.
    f->backupPanel()->Check3D12->click();
    f->backupPanel()->Text1->setText("*.txt");
    fs::remove_all(prefix->driveC() / "src");
    f->backupPanel()->Text2->setText("GONE.ZIP");
    boxes->clear();
    boxes->expect(plat::IDOK);
    f->backupPanel()->Command4->click();
    EXPECT_EQ(boxes->texts(), QStringList{"File not found!"});
    EXPECT_FALSE(fs::exists(archive("GONE.ZIP")));
    EXPECT_TRUE(fs::exists(prefix->driveC() / "letter.txt"));
}
