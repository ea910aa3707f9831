// The routines every window uses, the defaults, and the temporary files.
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/shared.h"
#include "core/state.h"
#include "platform/screen.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

TEST(CenterForm, IntegerDivisionMayGoNegative) {
    const int sw = plat::screenWidthPixels(), sh = plat::screenHeightPixels();
    QWidget w;
    w.resize(301, 200);
    core::CenterForm(&w);
    EXPECT_EQ(w.pos(), QPoint((sw - 301) / 2, (sh - 200) / 2));
    EXPECT_EQ(w.size(), QSize(301, 200));

    w.resize(sw + 201, sh + 100);   // larger than the screen
    core::CenterForm(&w);
    EXPECT_EQ(w.pos(), QPoint(-100, -50));   // -201 / 2 truncates to -100
    EXPECT_EQ(w.size(), QSize(sw + 201, sh + 100));
}

TEST(TrimSystemMenu, OnlyMovingAndClosing) {
    QDialog plain;
    plain.resize(320, 240);
    core::TrimSystemMenu(&plain);
    const Qt::WindowFlags f = plain.windowFlags();
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(f & Qt::WindowTitleHint);
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(plain.windowType(), Qt::Dialog);
    EXPECT_EQ(plain.minimumSize(), QSize(320, 240));
    EXPECT_EQ(plain.maximumSize(), QSize(320, 240));

    QDialog laidOut;
    auto* layout = new QVBoxLayout(&laidOut);
    layout->addWidget(new QLabel("text"));
    laidOut.show();
    core::TrimSystemMenu(&laidOut);
    EXPECT_TRUE(laidOut.isVisible());
    EXPECT_EQ(laidOut.minimumSize(), laidOut.maximumSize());
    EXPECT_FALSE(laidOut.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(Settings, DefaultsAndDestinationDrive) {
    core::ResetProgramState();
    core::ProgramState& g = core::G();
    g.pkzipDir = g.pkunzipDir = g.pkzipfixDir = g.zip2exeDir = g.arjDir = g.lhaDir =
        g.zipCommentDir = "x:\\";
    g.compressionLevel = 0;
    g.editor = "notepad";
    core::SetDefaultSettings();
    for (const QString* d : {&g.pkzipDir, &g.pkunzipDir, &g.pkzipfixDir, &g.zip2exeDir, &g.arjDir,
                             &g.lhaDir, &g.zipCommentDir})
        EXPECT_EQ(*d, "c:\\");
    EXPECT_EQ(g.compressionLevel, 3);
    EXPECT_EQ(g.editor, "internal");
    core::ResetDestinationDrive();
    EXPECT_EQ(g.destinationDrive, "d:");
    EXPECT_EQ(QString::fromUtf8(core::kViewTempDir), QString::fromUtf8("c:\\tvntmp\u00a3#"));
    core::ResetProgramState();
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
