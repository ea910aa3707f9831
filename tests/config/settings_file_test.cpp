// Reading "tolvane.ini" at start-up and writing it safely.
#include <sys/resource.h>

#include <csignal>

#include "config_fixture.h"

using config::SettingsValues;

namespace {

SettingsValues storedValues() {
    SettingsValues v;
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
    EXPECT_EQ(core::G().pkzipDir, "c:\\");
    EXPECT_EQ(core::G().compressionLevel, 3);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(compressionSelected, -99);
    EXPECT_TRUE(config::configDialog().Check3D2->isChecked());
    EXPECT_EQ(config::viewersDialog().Text[2]->text(), "PBrush.exe");
}

TEST_F(SettingsFile, LoadPutsEveryValueWhereItLives) {
    SettingsValues v = storedValues();
    putFile(iniPath(), config::formatSettings(v).toStdString());
    ASSERT_TRUE(config::LoadSettingsFile());
    const core::ProgramState& g = core::G();
    EXPECT_EQ(g.pkzipDir, v.pkzipDir);
    EXPECT_EQ(g.pkunzipDir, v.pkunzipDir);
    EXPECT_EQ(g.pkzipfixDir, v.pkzipfixDir);
    EXPECT_EQ(g.zip2exeDir, v.zip2exeDir);
    EXPECT_EQ(g.lhaDir, v.lhaDir);
    EXPECT_EQ(g.arjDir, v.arjDir);
    EXPECT_EQ(g.zipCommentDir, v.zipCommentDir);
    EXPECT_EQ(g.compressionLevel, 1);
    EXPECT_EQ(g.editor, v.editor);   // the comma survived the round trip
    EXPECT_EQ(compressionSelected, 1);
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(config::configDialog().Check3D1->isChecked());
    EXPECT_FALSE(config::configDialog().Check3D2->isChecked());
    EXPECT_EQ(config::viewersDialog().viewerTexts(), v.viewers);
    // What the program holds now writes the same file again.
    EXPECT_EQ(config::formatSettings(config::currentSettings()), config::formatSettings(v));
}

TEST_F(SettingsFile, EmptyCommentDirectoryBecomesTheProgramDirectoryAndHelpLineStays) {
    SettingsValues v = storedValues();
    v.zipCommentDir = "";
    v.helpLine = 1;
    v.fullScreen = 0;
    putFile(iniPath(), config::formatSettings(v).toStdString());
    ASSERT_TRUE(config::LoadSettingsFile());
    EXPECT_EQ(core::G().zipCommentDir, "c:\\tolvane\\");
    EXPECT_EQ(hidden, 0);
    EXPECT_TRUE(config::configDialog().Check3D2->isChecked());
    EXPECT_FALSE(config::configDialog().Check3D1->isChecked());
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
    const std::string old = config::formatSettings(SettingsValues()).toStdString();
    putFile(iniPath(), old);

    // A disk that fills up: the file size limit makes every write past 100 bytes fail (EFBIG),
    // as root too.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    QString why;
    bool ok = config::writeSettingsFile(storedValues(), &why);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(readFile(iniPath()), old);

    // The Windows directory gone: nothing to write into.
    std::filesystem::remove_all(plat::windowsDirHost());
    EXPECT_FALSE(config::writeSettingsFile(storedValues(), &why));
}
