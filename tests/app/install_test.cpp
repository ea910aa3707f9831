// make install: the tree it lays out (DESTDIR in a temporary directory), its desktop entry as
// desktop-file-validate judges it, and the installed program starting from there on a fresh
// prefix, headless, with nothing pointing back into the build.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct Ran {
    int status = -1;
    QString out;
};

// The environment of a user who has never run Tolvane: a fresh prefix, no display, nothing
// telling the program where its helpers are.
QProcessEnvironment freshUser(const QString& prefix) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"TOLVANE_BINDIR", "TOLVANE_DATADIR", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(v));
    env.insert(QStringLiteral("TOLVANE_PREFIX"), prefix);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

Ran run(const QString& program, const QStringList& args,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput())};
}

class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dest_ = new QTemporaryDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), dest_->path());
        installed_ = run(QStringLiteral(TVN_CMAKE_COMMAND),
                         {"--install", TVN_BUILD_DIR, "--prefix", "/usr"}, env);
    }
    static void TearDownTestSuite() { delete dest_; }

    static QString tree(const QString& relative) { return dest_->path() + QStringLiteral("/usr/") + relative; }

    static QTemporaryDir* dest_;
    static Ran installed_;
};
QTemporaryDir* Install::dest_ = nullptr;
Ran Install::installed_;

TEST_F(Install, LaysOutTheTreeWithAValidDesktopEntryAndIcon) {
    ASSERT_EQ(installed_.status, 0) << installed_.out.toStdString();
    for (const char* f : {"lib/tolvane/tolvane", "lib/tolvane/tvndexin", "lib/tolvane/pkzip",
                          "lib/tolvane/pkunzip", "lib/tolvane/arj", "lib/tolvane/lha",
                          "lib/tolvane/notepad", "share/tolvane/tolvane.hlp",
                          "share/tolvane/tolvan-w.rpf", "share/applications/tolvane.desktop"})
        EXPECT_TRUE(QFileInfo::exists(tree(QLatin1String(f)))) << f;
    EXPECT_EQ(fs::read_symlink(tree("bin/tolvane").toStdString()), fs::path("../lib/tolvane/tolvane"));
    // No stand-in DOS program lands on the PATH.
    EXPECT_EQ(QDir(tree("bin")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
              QStringList{"tolvane"});

    const Ran valid = run(QStringLiteral("desktop-file-validate"), {tree("share/applications/tolvane.desktop")});
    EXPECT_EQ(valid.status, 0) << valid.out.toStdString();
    EXPECT_EQ(valid.out, QString()) << "hints or warnings";

    const QImage icon(tree("share/icons/hicolor/256x256/apps/tolvane.png"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(256, 256));
}

TEST_F(Install, TheInstalledProgramStartsOnAFreshPrefix) {
    ASSERT_EQ(installed_.status, 0) << installed_.out.toStdString();
    QTemporaryDir home;
    const QString prefix = home.path() + QStringLiteral("/prefix");
    QProcess window;
    window.setProcessEnvironment(freshUser(prefix));
    window.start(tree("bin/tolvane"), {});
    ASSERT_TRUE(window.waitForStarted());
    // Up when it has laid out the prefix and still runs (it greets a first run with a question).
    const fs::path marker = fs::path(prefix.toStdString()) / "layout-complete";
    for (int i = 0; i < 1000 && !fs::exists(marker) && window.state() == QProcess::Running; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(marker));
    window.waitForFinished(1000);
    EXPECT_EQ(window.state(), QProcess::Running) << window.readAll().toStdString();
    window.kill();
    window.waitForFinished();

    // Its drives lead to the installed helpers and data, not to the build.
    const fs::path c = fs::path(prefix.toStdString()) / "drive_c";
    const fs::path lib = fs::path(tree("lib/tolvane").toStdString());
    EXPECT_EQ(fs::read_symlink(c / "pkzip.exe"), lib / "pkzip");
    EXPECT_EQ(fs::read_symlink(c / "tolvane" / "tvndexin.exe"), lib / "tvndexin");
    EXPECT_EQ(fs::read_symlink(c / "tolvane" / "tolvane.hlp"),
              fs::path(tree("share/tolvane/tolvane.hlp").toStdString()));
}

TEST_F(Install, TheInstalledProgramBacksUpUnattended) {
    ASSERT_EQ(installed_.status, 0) << installed_.out.toStdString();
    QTemporaryDir home;
    const QString archive = home.path() + QStringLiteral("/data.zip");
    const Ran backup = run(tree("bin/tolvane"), {"--backup", "--files", tree("share/tolvane"), archive},
                           freshUser(home.path() + QStringLiteral("/prefix")));
    ASSERT_EQ(backup.status, 0) << backup.out.toStdString();
    const Ran check = run(QStringLiteral("unzip"), {"-tq", archive});
    EXPECT_EQ(check.status, 0) << check.out.toStdString();
}

}  // namespace
