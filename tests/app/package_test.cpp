// The Debian package: `make deb` builds it from this source tree (once, for all the cases below,
// without the package build's own run of the tests, which are these), lintian finds nothing to
// say, and the package unpacked with dpkg -x into a temporary root holds the tree make install
// lays out, whose program backs up unattended on a fresh prefix.
//
// Skipped with the reason where dpkg-buildpackage or lintian is missing (scripts/setup.sh
// installs both).
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct Ran {
    int status = -1;
    QString out;
};

Ran run(const QString& program, const QStringList& args,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), int timeoutMs = 120000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, QStringLiteral("did not end in time: ") + QString::fromUtf8(p.readAll())};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

QString lastLines(const QString& text, int n = 60) {
    QStringList lines = text.split(QLatin1Char('\n'));
    return lines.mid(std::max<qsizetype>(0, lines.size() - n)).join(QLatin1Char('\n'));
}

QString missingTool() {
    for (const char* tool : {"dpkg-buildpackage", "lintian", "dpkg-deb"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/setup.sh installs it)").arg(QLatin1String(tool));
    return {};
}

class DebianPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!missingTool().isEmpty()) return;
        out_ = new QTemporaryDir;
        // A make of its own: not the jobserver of a make that may have started these tests.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"MAKEFLAGS", "MFLAGS", "MAKELEVEL", "MAKEOVERRIDES", "DEB_BUILD_OPTIONS",
                              "DEB_BUILD_PROFILES"})
            env.remove(QLatin1String(v));
        const unsigned jobs = std::max(2u, std::thread::hardware_concurrency() / 2);
        // Built as make deb builds it, but without optimising (noopt) and without the package
        // of debug symbols (noautodbgsym): what is checked here does not depend on them, and
        // the build takes half the time. Lintian runs below, not in make deb.
        built_ = run(QStringLiteral("make"),
                     {"-C", TVN_SOURCE_DIR, "deb", "DEB_OUT=" + out_->path(), "DEB_LINTIAN=no",
                      "DEB_BUILD_OPTIONS=nocheck noopt noautodbgsym", QStringLiteral("JOBS=%1").arg(jobs)},
                     env, 45 * 60 * 1000);
        const QStringList debs = QDir(out_->path()).entryList({"tolvane_*.deb"}, QDir::Files);
        if (built_.status == 0 && debs.size() == 1) {
            deb_ = out_->path() + QLatin1Char('/') + debs.first();
            unpacked_ = run(QStringLiteral("dpkg"), {"-x", deb_, root()});
        }
    }
    static void TearDownTestSuite() {
        delete out_;
        out_ = nullptr;
    }

    void SetUp() override {
        const QString missing = missingTool();
        if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
        ASSERT_EQ(built_.status, 0) << lastLines(built_.out).toStdString();
        ASSERT_FALSE(deb_.isEmpty()) << "make deb made no single tolvane_*.deb in " << out_->path().toStdString();
        ASSERT_EQ(unpacked_.status, 0) << unpacked_.out.toStdString();
    }

    static QString root() { return out_->path() + QStringLiteral("/root"); }
    static QString tree(const QString& relative) { return root() + QLatin1Char('/') + relative; }

    static QTemporaryDir* out_;
    static Ran built_, unpacked_;
    static QString deb_;
};
QTemporaryDir* DebianPackage::out_ = nullptr;
Ran DebianPackage::built_;
Ran DebianPackage::unpacked_;
QString DebianPackage::deb_;

TEST_F(DebianPackage, LintianFindsNothingToSay) {
    const QStringList changes = QDir(out_->path()).entryList({"tolvane_*.changes"}, QDir::Files);
    ASSERT_EQ(changes.size(), 1);
    // Errors and warnings fail; what debian/tolvane.lintian-overrides justifies is not shown.
    const Ran lint = run(QStringLiteral("lintian"),
                         {"--fail-on", "error,warning", out_->path() + QLatin1Char('/') + changes.first()},
                         QProcessEnvironment::systemEnvironment(), 20 * 60 * 1000);
    EXPECT_EQ(lint.status, 0) << lint.out.toStdString();
    EXPECT_FALSE(lint.out.contains(QRegularExpression(QStringLiteral("^[EW]: "), QRegularExpression::MultilineOption)))
        << lint.out.toStdString();
}

TEST_F(DebianPackage, HoldsTheInstalledTreeAndDependsOnTheToolsItRuns) {
    for (const char* f : {"usr/lib/tolvane/tolvane", "usr/lib/tolvane/tvndexin", "usr/lib/tolvane/pkzip",
                          "usr/lib/tolvane/pkunzip", "usr/lib/tolvane/arj", "usr/lib/tolvane/lha",
                          "usr/lib/tolvane/pkzipfix", "usr/lib/tolvane/zip2exe", "usr/lib/tolvane/command",
                          "usr/lib/tolvane/notepad", "usr/lib/tolvane/winhelp",
                          "usr/share/tolvane/tolvane.hlp", "usr/share/tolvane/tolvan-w.rpf",
                          "usr/share/tolvane/tolvan-f.rpf", "usr/share/applications/tolvane.desktop",
                          "usr/share/icons/hicolor/256x256/apps/tolvane.png", "usr/share/man/man1/tolvane.1.gz",
                          "usr/share/metainfo/org.tolvane.tolvane.metainfo.xml",
                          "usr/share/doc/tolvane/copyright", "usr/share/doc/tolvane/changelog.gz"})
        EXPECT_TRUE(QFileInfo(tree(QLatin1String(f))).isFile()) << f;
    EXPECT_EQ(fs::read_symlink(tree("usr/bin/tolvane").toStdString()), fs::path("../lib/tolvane/tolvane"));
    // Only the program is on the PATH, and nothing of the tests or benchmarks came along.
    EXPECT_EQ(QDir(tree("usr/bin")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
              QStringList{"tolvane"});
    for (QDirIterator it(root(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString f = it.next().mid(root().size());
        EXPECT_TRUE(f.startsWith(QLatin1String("/usr/"))) << f.toStdString();
        EXPECT_FALSE(f.contains(QLatin1String("test")) || f.contains(QLatin1String("bench"))) << f.toStdString();
    }

    const Ran depends = run(QStringLiteral("dpkg-deb"), {"--field", deb_, "Depends"});
    ASSERT_EQ(depends.status, 0) << depends.out.toStdString();
    QStringList names;
    for (const QString& item : depends.out.split(QLatin1Char(',')))
        names << item.trimmed().section(QLatin1Char(' '), 0, 0);
    for (const char* p : {"zip", "unzip", "arj", "lhasa", "xterm", "xdg-utils", "libqt6widgets6", "libqt6gui6",
                          "libqt6core6", "zlib1g", "libstdc++6"})
        EXPECT_TRUE(names.contains(QLatin1String(p))) << p << " not in: " << depends.out.toStdString();

    const QString appstreamcli = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (appstreamcli.isEmpty()) return;
    // The metainfo, the desktop entry and the icon as a software centre finds them together.
    const Ran tree = run(appstreamcli, {"validate-tree", "--pedantic", "--explain", "--no-net", root()});
    EXPECT_EQ(tree.status, 0) << tree.out.toStdString();
}

TEST_F(DebianPackage, TheUnpackedProgramBacksUpUnattended) {
    QTemporaryDir home;
    const fs::path docs = fs::path(home.path().toStdString()) / "docs";
    fs::create_directories(docs / "letters");
    std::ofstream(docs / "notes.txt") << "the notes\n";
    std::ofstream(docs / "letters" / "ann.txt") << "Dear Ann,\n";
    const QString prefix = home.path() + QStringLiteral("/prefix");
    const QString archive = home.path() + QStringLiteral("/docs.zip");

    // A user who never ran Tolvane: nothing pointing at the build, no display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"TOLVANE_BINDIR", "TOLVANE_DATADIR", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(v));
    env.insert(QStringLiteral("TOLVANE_PREFIX"), prefix);
    const Ran backup = run(tree("usr/bin/tolvane"),
                           {"--backup", "--files", QString::fromStdString(docs.string()), "--recurse", archive}, env);
    ASSERT_EQ(backup.status, 0) << backup.out.toStdString();

    const Ran list = run(QStringLiteral("unzip"), {"-Z1", archive});
    ASSERT_EQ(list.status, 0) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains(QLatin1String("notes.txt"))) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains(QLatin1String("letters/ann.txt"))) << list.out.toStdString();
    const Ran test = run(QStringLiteral("unzip"), {"-tq", archive});
    EXPECT_EQ(test.status, 0) << test.out.toStdString();

    // The prefix's DOS programs are the package's.
    const fs::path c = fs::path(prefix.toStdString()) / "drive_c";
    EXPECT_EQ(fs::read_symlink(c / "pkzip.exe"), fs::path(tree("usr/lib/tolvane/pkzip").toStdString()));
    EXPECT_EQ(fs::read_symlink(c / "tolvane" / "tvndexin.exe"), fs::path(tree("usr/lib/tolvane/tvndexin").toStdString()));

    // And its help and its manual page are there.
    const Ran help = run(tree("usr/bin/tolvane"), {"--help"}, env);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains(QLatin1String("--backup"))) << help.out.toStdString();
    if (!QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty()) {
        const Ran page = run(QStringLiteral("man"), {"-l", "-P", "cat", tree("usr/share/man/man1/tolvane.1.gz")});
        EXPECT_EQ(page.status, 0) << page.out.toStdString();
        EXPECT_TRUE(page.out.contains(QLatin1String("EXIT STATUS"))) << page.out.toStdString();
    }
}

}  // namespace
