// Real restores through the window: ZIP archives made by Info-ZIP's zip, ARJ archives made by
// Debian's arj and LHA archives from our generator, restored by the stand-in PKUNZIP, ARJ and
// LHA (c:\pkunzip.exe, c:\arj.exe, c:\lha.exe) through TVNDEXIN; the files on disk are checked.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <cstring>

#include "archtools/memberlistbox.h"
#include "lzh_writer.h"
#include "restore_fixture.h"

namespace restoretest {
namespace {

using namespace std::chrono_literals;

// Runs a tool (no shell) in `dir`; its exit code.
int runTool(const QString& program, const QStringList& args, const fs::path& dir) {
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(dir.string()));
    p.start(program, args);
    if (!p.waitForFinished(60000)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class RealRestore : public RestoreWindow {
protected:
    void SetUp() override {
        for (const char* prog : {"tvndexin", "pkunzip", "arj", "lha"})
            if (!fs::exists(plat::binDir() / prog))
                GTEST_SKIP() << "tvndexin or a stand-in archiver is not built";
        RestoreWindow::SetUp();
        // The members: top.txt and sub\inner.txt.
        work_ = prefix->root() / "work";
        fs::create_directories(work_ / "sub");
        std::ofstream(work_ / "top.txt") << "top from archive";
        std::ofstream(work_ / "sub" / "inner.txt") << "inner from archive";
        mkdir("c:\\my arcs");
        mkdir("c:\\out dir");
    }
    void TearDown() override {
        if (!mounted_.empty()) umount2(mounted_.c_str(), MNT_DETACH);
        if (!locked_.empty()) chmod(locked_.c_str(), 0755);
        if (f) RestoreWindow::TearDown();
    }

    // An archive of top.txt and sub/inner.txt in "c:\my arcs".
    void makeZip(const std::string& name, const QString& password = QString()) {
        QStringList args{"-q", "-r"};
        if (!password.isEmpty()) args << "-P" << password;
        args << QString::fromStdString(host("c:\\my arcs").string() + "/" + name) << "top.txt"
             << "sub";
        ASSERT_EQ(runTool("zip", args, work_), 0) << "zip failed";
    }
    // A ZIP file whose members all refuse `wrong`. The old ZIP encryption checks a password by
    // one byte of a random header, so one wrong password in 256 passes the check of a member
    // (and then fails its CRC); such an archive is made again.
    void makeZipRefusing(const std::string& name, const QString& password, const QString& wrong) {
        const QString archive = QString::fromStdString(host("c:\\my arcs").string() + "/" + name);
        for (int attempt = 0; attempt < 20; ++attempt) {
            fs::remove(host("c:\\my arcs\\" + name));
            makeZip(name, password);
            // unzip's 1: members skipped for the password, no error; a member that passed the
            // check would fail its CRC test (2).
            if (runTool("unzip", {"-qq", "-t", "-P", wrong, archive}, work_) == 1) return;
        }
        FAIL() << "every archive let the wrong password through";
    }
    void makeArj(const std::string& name, const QString& password = QString()) {
        QStringList args{"a", "-y"};
        if (!password.isEmpty()) args << "-g" + password;
        args << QString::fromStdString(host("c:\\my arcs").string() + "/" + name) << "top.txt"
             << "sub/inner.txt";
        ASSERT_EQ(runTool("arj", args, work_), 0) << "arj failed";
    }
    void makeLzh(const std::string& name, const std::vector<testsupport::LzhMember>& members) {
        ASSERT_TRUE(testsupport::writeLzh(host("c:\\my arcs") / name, members));
    }

    std::string out(const std::string& rel) const { return read(host("c:\\out dir\\" + rel)); }
    bool inOut(const std::string& rel) const { return exists("c:\\out dir\\" + rel); }

    // Makes the host directory of `dosDir` a destination that cannot be written: a read-only
    // file system where mounting works (root, who ignores permission bits), else, for any other
    // user, mode 0555. Empty when that worked, else why not.
    std::string writeProtect(const std::string& dosDir) {
        mkdir(dosDir);
        const std::string dir = host(dosDir).string();
        if (mount("tmpfs", dir.c_str(), "tmpfs", MS_RDONLY, "size=1m") == 0) {
            mounted_ = dir;
            return {};
        }
        std::string why = std::string("cannot mount a read-only file system: ") + std::strerror(errno);
        if (geteuid() == 0) return why + " (and root writes into a directory of mode 0555)";
        if (chmod(dir.c_str(), 0555) != 0) return why + ", chmod 0555: " + std::strerror(errno);
        locked_ = dir;
        return {};
    }

    fs::path work_;
    std::string mounted_, locked_;
};

// ---- ZIP ----------------------------------------------------------------------------------

TEST_F(RealRestore, ZipWithAndWithoutSubdirectories) {
    makeZip("t one.zip");
    openZip("c:\\my arcs", "t one.zip", "c:\\out dir");
    f->restorePanel(mainwin::Panel::Zip)->execute->click();
    EXPECT_TRUE(boxes->boxes().empty()) << boxes->texts().join("|").toStdString();
    EXPECT_EQ(out("top.txt"), "top from archive");
    EXPECT_EQ(out("sub\\inner.txt"), "inner from archive");
    EXPECT_TRUE(listed(f->restorePanel(mainwin::Panel::Zip)->destination.file, "top.txt"));   // the lists were re-read

    fs::remove_all(host("c:\\out dir"));
    mkdir("c:\\out dir");
    f->restorePanel(mainwin::Panel::Zip)->destination.dir->refresh();
    f->restorePanel(mainwin::Panel::Zip)->toSubdirs->setValue(0);
    f->restorePanel(mainwin::Panel::Zip)->execute->click();
    EXPECT_EQ(out("top.txt"), "top from archive");
    EXPECT_EQ(out("inner.txt"), "inner from archive");
    EXPECT_FALSE(inOut("sub"));
}

TEST_F(RealRestore, ZipNeverOverwritesUnlessAsked) {
    makeZip("t.zip");
    write("c:\\out dir\\top.txt", "mine");
    openZip("c:\\my arcs", "t.zip", "c:\\out dir");
    boxes->allowAll();   // PKUNZIP may warn that files were kept
    f->restorePanel(mainwin::Panel::Zip)->execute->click();
    EXPECT_EQ(out("top.txt"), "mine");
    EXPECT_EQ(out("sub\\inner.txt"), "inner from archive");
    for (const auto& b : boxes->boxes())
        EXPECT_EQ(b.title, "PKZIP warning:") << b.text.toStdString();
    boxes->clear();
    boxes->allowAll(false);

    f->restorePanel(mainwin::Panel::Zip)->overwrite->click();
    f->restorePanel(mainwin::Panel::Zip)->execute->click();
    EXPECT_TRUE(boxes->boxes().empty()) << boxes->texts().join("|").toStdString();
    EXPECT_EQ(out("top.txt"), "top from archive");
}

TEST_F(RealRestore, ZipOnlyNewerFiles) {
    makeZip("t.zip");
    write("c:\\out dir\\top.txt", "newer here");
    write("c:\\out dir\\sub\\inner.txt", "older here");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(host("c:\\out dir\\top.txt"), now + 24h * 30);
    fs::last_write_time(host("c:\\out dir\\sub\\inner.txt"), now - 24h * 3000);
    openZip("c:\\my arcs", "t.zip", "c:\\out dir");
    f->restorePanel(mainwin::Panel::Zip)->onlyNewer->click();
    boxes->allowAll();
    f->restorePanel(mainwin::Panel::Zip)->execute->click();
    EXPECT_EQ(out("top.txt"), "newer here");
    EXPECT_EQ(out("sub\\inner.txt"), "inner from archive");
}

TEST_F(RealRestore, ZipPasswords) {
    makeZipRefusing("locked.zip", "right pw", "wrong");
    openZip("c:\\my arcs", "locked.zip", "c:\\out dir");

    // Wrong password: the table's message, nothing restored, then the question.
    setZipPassword(QStringLiteral("wrong"));
    boxes->expect(plat::IDOK);
    boxes->expect(plat::IDNO);
    f->restorePanel(mainwin::Panel::Zip)->execute->click();
    ASSERT_EQ(boxes->texts().size(), 2) << boxes->texts().join("|").toStdString();
    // Every member skipped for the password: "nothing restored" (11), not a mere warning.
    EXPECT_EQ(boxes->texts()[0], "No files restored. The archive might be password protected!");
    EXPECT_EQ(boxes->texts()[1], "Clear password?");
    EXPECT_FALSE(inOut("top.txt"));
    EXPECT_FALSE(inOut("sub\\inner.txt"));
    boxes->clear();

    // No password at all: no question that nobody can answer.
    setZipPassword(QString());
    boxes->expect(plat::IDOK);
    f->restorePanel(mainwin::Panel::Zip)->execute->click();
    EXPECT_EQ(boxes->texts(),
              QStringList{"No files restored. The archive might be password protected!"});
    EXPECT_FALSE(inOut("top.txt"));
    boxes->clear();

    // The right one (with a blank in it), then cleared.
    setZipPassword(QStringLiteral("right pw"));
    boxes->expect(plat::IDYES);
    f->restorePanel(mainwin::Panel::Zip)->execute->click();
    EXPECT_EQ(boxes->texts(), QStringList{"Clear password?"});
    EXPECT_EQ(out("top.txt"), "top from archive");
    EXPECT_EQ(out("sub\\inner.txt"), "inner from archive");
    EXPECT_TRUE(zipPassword().isEmpty());
}

// ---- the archive tools, reached from the window ---------------------------------------------

int rowOf(controls::ListBox* l, const QString& text) {
    for (int i = 0; i < l->listCount(); ++i)
        if (l->list(i) == text) return i;
    return -1;
}

TEST_F(RealRestore, PartsOfFileFromTheZipPanel) {
    makeZip("t.zip", QStringLiteral("pw 1"));
    openZip("c:\\my arcs", "t.zip", "c:\\out dir");
    setZipPassword(QStringLiteral("pw 1"));
    f->restorePanel(mainwin::Panel::Zip)->parts->click();
    auto* restore = controls::instance<archtools::Form23>();
    ASSERT_TRUE(restore->isVisible()) << boxes->texts().join("|").toStdString();
    EXPECT_FALSE(f->isEnabled());
    const int row = rowOf(restore->List1, QStringLiteral("sub/inner.txt"));
    ASSERT_GE(row, 0);
    restore->List1->setSelected(row, true);
    boxes->expect(plat::IDYES);   // "Clear password?"
    restore->Command2->click();
    EXPECT_EQ(boxes->texts(), QStringList{"Clear password?"});
    EXPECT_TRUE(zipPassword().isEmpty());
    EXPECT_EQ(out("sub\\inner.txt"), "inner from archive");
    EXPECT_FALSE(inOut("top.txt"));
    EXPECT_TRUE(f->isEnabled());
}

TEST_F(RealRestore, DeleteFilesFromTheBackupPanelsAdvancedFunctions) {
    if (!fs::exists(plat::binDir() / "pkzip")) GTEST_SKIP() << "the stand-in PKZIP is not built";
    makeZip("t.zip");
    ASSERT_TRUE(f->backupPanel()->Dir2->setPath(QStringLiteral("c:\\my arcs")));
    f->backupPanel()->Text2->setText(QStringLiteral("t.zip"));
    f->backupPanel()->Command2->click();   // "&Advanced" of the backup panel
    auto* adv = controls::instance<mainwin::Form4>();
    ASSERT_TRUE(adv->Command5->isEnabled());
    adv->Command5->click();
    auto* del = controls::instance<archtools::Form30>();
    ASSERT_TRUE(del->isVisible()) << boxes->texts().join("|").toStdString();
    const int row = rowOf(del->List1, QStringLiteral("top.txt"));
    ASSERT_GE(row, 0);
    del->List1->setSelected(row, true);
    del->List1->setListIndex(row);   // the entry clicked last is the current one
    boxes->expect(plat::IDOK);
    del->Command2->click();
    ASSERT_EQ(boxes->texts(), QStringList{"OK!"});
    EXPECT_EQ(boxes->boxes()[0].title, "File(s) deleted");

    // What is left: sub/inner.txt, intact.
    f->menuRestore(1);
    openZip("c:\\my arcs", "t.zip", "c:\\out dir");
    f->restorePanel(mainwin::Panel::Zip)->execute->click();
    EXPECT_FALSE(inOut("top.txt"));
    EXPECT_EQ(out("sub\\inner.txt"), "inner from archive");
}

// ---- ARJ ----------------------------------------------------------------------------------

TEST_F(RealRestore, ArjBothWaysWithPassword) {
    makeArj("t.arj", QStringLiteral("secret"));
    openArj("c:\\my arcs", "t.arj", "c:\\out dir");
    setArjPassword(QStringLiteral("secret"));
    f->restorePanel(mainwin::Panel::Arj)->execute->click();
    EXPECT_TRUE(boxes->boxes().empty()) << boxes->texts().join("|").toStdString();
    EXPECT_EQ(out("top.txt"), "top from archive");
    EXPECT_EQ(out("sub\\inner.txt"), "inner from archive");
    EXPECT_TRUE(listed(f->restorePanel(mainwin::Panel::Arj)->destination.file, "top.txt"));

    fs::remove_all(host("c:\\out dir"));
    mkdir("c:\\out dir");
    f->restorePanel(mainwin::Panel::Arj)->toSubdirs->setValue(0);
    f->restorePanel(mainwin::Panel::Arj)->execute->click();
    EXPECT_TRUE(boxes->boxes().empty()) << boxes->texts().join("|").toStdString();
    EXPECT_EQ(out("top.txt"), "top from archive");
    EXPECT_EQ(out("inner.txt"), "inner from archive");
    EXPECT_FALSE(inOut("sub"));
}

TEST_F(RealRestore, ArjWithoutThePasswordAsksNobody) {
    makeArj("t.arj", QStringLiteral("secret"));
    openArj("c:\\my arcs", "t.arj", "c:\\out dir");
    boxes->allowAll();
    const auto started = std::chrono::steady_clock::now();
    f->restorePanel(mainwin::Panel::Arj)->execute->click();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_EQ(boxes->boxes().size(), 1u) << boxes->texts().join("|").toStdString();
    EXPECT_NE(read(host("c:\\out dir\\top.txt")), "top from archive");
}

TEST_F(RealRestore, ArjKeepsExistingFiles) {
    makeArj("t.arj");
    write("c:\\out dir\\top.txt", "mine");
    openArj("c:\\my arcs", "t.arj", "c:\\out dir");
    boxes->allowAll();
    f->restorePanel(mainwin::Panel::Arj)->execute->click();
    EXPECT_EQ(out("top.txt"), "mine");
    EXPECT_EQ(out("sub\\inner.txt"), "inner from archive");
}

// ---- LHA ----------------------------------------------------------------------------------

TEST_F(RealRestore, LhaBothWays) {
    makeLzh("t.lzh", {{"top.txt", "top from archive"},
                      {"sub\\inner.txt", "inner from archive"},
                      {"../escape.txt", "outside"}});
    openLha("c:\\my arcs", "t.lzh", "c:\\out dir");
    boxes->allowAll();   // the member that points outside may be refused with a message
    f->restorePanel(mainwin::Panel::Lha)->execute->click();
    EXPECT_EQ(out("top.txt"), "top from archive");
    EXPECT_EQ(out("sub\\inner.txt"), "inner from archive");
    EXPECT_FALSE(exists("c:\\escape.txt"));
    EXPECT_TRUE(listed(f->restorePanel(mainwin::Panel::Lha)->destination.file, "top.txt"));

    fs::remove_all(host("c:\\out dir"));
    write("c:\\out dir\\top.txt", "mine");   // never replaced without the user's yes
    f->restorePanel(mainwin::Panel::Lha)->toSubdirs->setValue(0);
    f->restorePanel(mainwin::Panel::Lha)->execute->click();
    EXPECT_EQ(out("top.txt"), "mine");
    EXPECT_EQ(out("inner.txt"), "inner from archive");
    EXPECT_FALSE(inOut("sub"));
    EXPECT_FALSE(exists("c:\\escape.txt"));
}

// ---- a write-protected destination --------------------------------------------------------

TEST_F(RealRestore, WriteProtectedDestination) {
    const std::string why = writeProtect("c:\\locked");
    if (!why.empty()) GTEST_SKIP() << why;
    makeArj("t.arj");
    makeLzh("t.lzh", {{"top.txt", "top from archive"}});

    openArj("c:\\my arcs", "t.arj", "c:\\locked");
    boxes->expect(plat::IDOK);
    f->restorePanel(mainwin::Panel::Arj)->execute->click();
    EXPECT_EQ(boxes->texts(), QStringList{"Disk write protected"});

    boxes->clear();
    openLha("c:\\my arcs", "t.lzh", "c:\\locked");
    boxes->expect(plat::IDOK);
    f->restorePanel(mainwin::Panel::Lha)->execute->click();
    EXPECT_EQ(boxes->texts(), QStringList{"Disk write protected."});
    EXPECT_EQ(boxes->boxes()[0].style, 64);
}

}  // namespace
}  // namespace restoretest
