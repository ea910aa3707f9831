// The shared routines, the defaults, and the temporary files.
#include <filesystem>

#include <gtest/gtest.h>

#include "core/shared.h"
#include "core/state.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

// Exercises the shared settings and the clean-up of temporary files through their effects on the
// global program state and on disk. The settings test spoils the values, calls the routine and
// reads them back, resetting the state at both ends so that nothing leaks into other tests. The
// file test works inside a TempPrefix, whose drive_c directory is where the deletion routines find
// their files.
TEST(Settings, DefaultsAndDestinationDrive) {
    core::ResetProgramState();
    core::Settings& g = core::G().settings;
    // Every value set here differs from its default, so the checks below fail if
    // SetDefaultSettings skips one of these fields.
    g.pkzipDir = g.pkunzipDir = g.pkzipfixDir = g.zip2exeDir = g.arjDir = g.lhaDir =
        g.zipCommentDir = "x:\\";
    g.compression = 0;
    g.editor = "notepad";
    int told = 0;
    QObject::connect(&core::settingsNotifier(), &core::SettingsNotifier::settingsChanged,
                     &core::settingsNotifier(), [&] { ++told; });
    core::SetDefaultSettings();
    for (const QString* d : {&g.pkzipDir, &g.pkunzipDir, &g.pkzipfixDir, &g.zip2exeDir, &g.arjDir,
                             &g.lhaDir, &g.zipCommentDir})
        EXPECT_EQ(*d, "c:\\");
    EXPECT_EQ(g.compression, 3);
    EXPECT_EQ(g.editor, "internal");
    EXPECT_EQ(g, core::Settings{});
    EXPECT_EQ(told, 1);
    // The lambda refers to the local told, but its context object is the notifier, not anything
    // local. Left connected, it would write to a dead variable on a later settingsChanged.
    QObject::disconnect(&core::settingsNotifier(), nullptr, nullptr, nullptr);
    core::ResetDestinationDrive();
    EXPECT_EQ(core::G().destinationDrive, "d:");
    EXPECT_EQ(QString::fromUtf8(core::kViewTempDir), QString::fromUtf8("c:\\tvntmp\u00a3#"));
    core::ResetProgramState();
}

TEST(Settings, CompressionChoiceKeepsOnlyTheFiveLevels) {
    for (int level : {0, 1, 2, 3, 4}) EXPECT_EQ(core::CompressionChoice(level), level);
    // A level out of range becomes -1, not the nearest level: 5 does not turn into 4.
    for (int level : {-1, 5, 7, 32767}) EXPECT_EQ(core::CompressionChoice(level), -1);
}

TEST(TemporaryFiles, DeletedWithEveryErrorIgnored) {
    testsupport::TempPrefix prefix;
    const fs::path c = prefix.driveC();
    // Nothing there: no error, nothing happens.
    core::DeleteListFile();
    core::DeleteListFile2();
    core::RemoveViewTempDir();

    prefix.writeFile("drive_c/tvn.tmp", "a");
    prefix.writeFile("drive_c/tvn2.tmp", "b");
    core::DeleteListFile();
    EXPECT_FALSE(fs::exists(c / "tvn.tmp"));
    EXPECT_TRUE(fs::exists(c / "tvn2.tmp"));
    core::DeleteListFile2();
    EXPECT_FALSE(fs::exists(c / "tvn2.tmp"));

    const fs::path view = c / "tvntmp\u00a3#";
    prefix.writeFile(view / "README.TXT", "x");
    prefix.writeFile(view / "noext", "y");
    core::RemoveViewTempDir();
    EXPECT_FALSE(fs::exists(view));

    // A subdirectory keeps the directory in place; the files go all the same.
    prefix.writeFile(view / "a.txt", "x");
    fs::create_directory(view / "sub");
    core::RemoveViewTempDir();
    EXPECT_FALSE(fs::exists(view / "a.txt"));
    EXPECT_TRUE(fs::exists(view / "sub"));
}

}  // namespace
