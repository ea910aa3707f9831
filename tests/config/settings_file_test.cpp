// Reading "tolvane.ini" at start-up and writing it safely.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <new>

#include "config_fixture.h"
#include "support/file_size_limit.h"

using core::Settings;

namespace {

core::Settings storedValues() {
    core::Settings v;
    v.pkzipDir = "c:\\pkzip\\";
    v.pkunzipDir = "c:\\pkunzip\\";
    v.pkzipfixDir = "c:\\fix\\";
    v.zip2exeDir = "c:\\z2e\\";
    v.lhaDir = "c:\\lha\\";
    v.arjDir = "c:\\arj\\";
    v.zipCommentDir = "c:\\notes";
    v.compression = 1;
    v.fullScreen = 1;
    v.helpLine = 0;
    v.viewers[2] = "c:\\paint\\show.exe";
    v.viewers[8] = "LST";
    v.editor = "c:\\ed\\ed.exe -a,b";
    return v;
}

}  // namespace

using SettingsFile = ConfigFixture;

TEST_F(SettingsFile, MissingOrShortFileIsTheFirstRunAndChangesNothing) {
    EXPECT_FALSE(config::LoadSettingsFile());
    QByteArray full = config::formatSettings(storedValues());
    putFile(iniPath(), full.left(full.lastIndexOf("\r\n", full.size() - 3)).toStdString());
    EXPECT_FALSE(config::LoadSettingsFile());
    EXPECT_EQ(core::G().settings.pkzipDir, "c:\\");
    EXPECT_EQ(core::G().settings.compression, 3);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(compressionSelected, -99);
    EXPECT_TRUE(config::configDialog().Check3D2->isChecked());
    EXPECT_EQ(config::viewersDialog().Text[2]->text(), "PBrush.exe");
}

TEST_F(SettingsFile, LoadPutsEveryValueWhereItLives) {
    core::Settings v = storedValues();
    putFile(iniPath(), config::formatSettings(v).toStdString());
    ASSERT_TRUE(config::LoadSettingsFile());
    const core::Settings& g = core::settings();
    EXPECT_EQ(g.pkzipDir, v.pkzipDir);
    EXPECT_EQ(g.pkunzipDir, v.pkunzipDir);
    EXPECT_EQ(g.pkzipfixDir, v.pkzipfixDir);
    EXPECT_EQ(g.zip2exeDir, v.zip2exeDir);
    EXPECT_EQ(g.lhaDir, v.lhaDir);
    EXPECT_EQ(g.arjDir, v.arjDir);
    EXPECT_EQ(g.zipCommentDir, v.zipCommentDir);
    EXPECT_EQ(g.compression, 1);
    EXPECT_EQ(g.editor, v.editor);   // the comma survived the round trip
    EXPECT_EQ(compressionSelected, 1);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(g.fullScreen, 1);
    EXPECT_EQ(g.helpLine, 0);
    EXPECT_EQ(g.viewers, v.viewers);
    // What the program holds now writes the same file again.
    EXPECT_EQ(config::formatSettings(config::currentSettings()), config::formatSettings(v));
}

TEST_F(SettingsFile, EmptyCommentDirectoryBecomesTheProgramDirectoryAndHelpLineStays) {
    core::Settings v = storedValues();
    v.zipCommentDir = "";
    v.helpLine = 1;
    v.fullScreen = 0;
    putFile(iniPath(), config::formatSettings(v).toStdString());
    ASSERT_TRUE(config::LoadSettingsFile());
    EXPECT_EQ(core::G().settings.zipCommentDir, "c:\\tolvane\\");
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(core::settings().helpLine, 1);
    EXPECT_EQ(core::settings().fullScreen, 0);
}

TEST_F(SettingsFile, WriteReplacesTheWholeFile) {
    putFile(iniPath(), std::string(5000, 'x'));
    QString why;
    ASSERT_TRUE(config::writeSettingsFile(storedValues(), &why)) << why.toStdString();
    EXPECT_EQ(readFile(iniPath()), config::formatSettings(storedValues()).toStdString());
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(plat::windowsDirHost()))
        if (e.path().filename().string().find("tolvane") != std::string::npos) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(SettingsFile, FailedWriteLeavesTheOldFileIntact) {
    const std::string old = config::formatSettings(core::Settings()).toStdString();
    putFile(iniPath(), old);

    // A disk that fills up: the file size limit makes every write past 100 bytes fail (EFBIG),
    // as root too.
    QString why;
    bool ok = testsupport::WithFileSizeLimit(100, [&] { return config::writeSettingsFile(storedValues(), &why); });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(readFile(iniPath()), old);

    // The Windows directory gone: nothing to write into.
    std::filesystem::remove_all(plat::windowsDirHost());
    EXPECT_FALSE(config::writeSettingsFile(storedValues(), &why));
}

// Reads the settings as the start does, on a thread, so a read that waits for ever fails the
// test instead of stopping it: `release` is what unblocks such a read.
bool loadReturnsPromptly(const std::function<void()>& release) {
    auto read = std::async(std::launch::async, [] { return config::LoadSettingsFile(); });
    if (read.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return !read.get();
    release();
    read.wait();
    return false;
}

TEST_F(SettingsFile, WhatIsNoRegularFileIsTheFirstRun) {
    const std::string fifo = iniPath().string();
    std::filesystem::remove(iniPath());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(loadReturnsPromptly([&] {
        // A writer that goes away at once gives the waiting reader its end of file.
        int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    })) << "a FIFO as settings file stopped the start";
    EXPECT_EQ(core::G().settings.pkzipDir, "c:\\");

    // A link to a device that never ends: refused before anything is read. (Were it read, the
    // address-space limit would end the reading with an error instead of the machine's memory.)
    std::filesystem::remove(iniPath());
    std::filesystem::create_symlink("/dev/zero", iniPath());
    struct rlimit saved;
    getrlimit(RLIMIT_AS, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 4ull << 30;
    setrlimit(RLIMIT_AS, &small);
    bool firstRun = false;
    try {
        firstRun = !config::LoadSettingsFile();
    } catch (const std::bad_alloc&) {
    }
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_TRUE(firstRun) << "a link to /dev/zero was read as settings";

    // A directory in its place.
    std::filesystem::remove(iniPath());
    std::filesystem::create_directory(iniPath());
    EXPECT_FALSE(config::LoadSettingsFile());
    EXPECT_EQ(core::G().settings.compression, 3);
}

TEST_F(SettingsFile, OnlyAFileOfASettingsFilesSizeIsRead) {
    // A complete file is read also through a link; one padded far beyond any real settings file
    // is not taken for one.
    const std::string text = config::formatSettings(storedValues()).toStdString();
    putFile(plat::windowsDirHost() / "mine.ini", text);
    std::filesystem::remove(iniPath());
    std::filesystem::create_symlink("mine.ini", iniPath());
    EXPECT_TRUE(config::LoadSettingsFile());
    EXPECT_EQ(core::G().settings.pkzipDir, "c:\\pkzip\\");

    core::ResetProgramState();
    core::InitStartupState();
    putFile(iniPath(), text + std::string(1 << 20, ' '));
    EXPECT_FALSE(config::LoadSettingsFile());
    EXPECT_EQ(core::G().settings.pkzipDir, "c:\\");
}
