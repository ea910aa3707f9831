// The ARJ and LHA restore panels through the window, against a stand-in that records its
// command tail and ends with a chosen code: what reaches ARJ and LHA, the "*.a*" and "*.lzh"
// questions, the two failure paths, the ARJ password that is never asked about, and the dialog
// chain "Advanced functions:" → "Type password:".
#include "restore_fixture.h"

namespace restoretest {
namespace {

class ArjLhaPanels : public RestoreWindow {
protected:
    void SetUp() override {
        RestoreWindow::SetUp();
        useFake();
        write("c:\\arc\\a.arj", "x");
        write("c:\\arc\\a.lzh", "x");
        mkdir("c:\\dest");
    }
    // "c:\tolvane.res" cannot be written: a directory stands in its place.
    void blockResultFile() { mkdir("c:\\tolvane.res"); }
};

TEST_F(ArjLhaPanels, WhatReachesArj) {
    openArj("c:\\arc", "a.arj", "c:\\dest");
    EXPECT_TRUE(f->restorePanel(mainwin::Panel::Arj)->execute->isEnabled());
    EXPECT_TRUE(f->restorePanel(mainwin::Panel::Arj)->advanced->isEnabled());
    f->restorePanel(mainwin::Panel::Arj)->execute->click();
    // The program adds the backslash to the destination. The letter x is used while toSubdirs is
    // on; switching it off below turns it into e.
    EXPECT_EQ(fakeLog(), " x c:\\arc\\a.arj c:\\dest\\ ");

    f->restorePanel(mainwin::Panel::Arj)->onlyNewer->setValue(1);
    f->restorePanel(mainwin::Panel::Arj)->toSubdirs->setValue(0);
    setArjPassword(QStringLiteral("two words"));
    f->restorePanel(mainwin::Panel::Arj)->execute->click();
    // Traces each setting into the tail: e for toSubdirs off, -g for the password and -u for
    // onlyNewer. The password holds a space and must be in quotation marks, or ARJ would take
    // "words" as a separate argument.
    EXPECT_EQ(fakeLog(), " e -g\"two words\" -u c:\\arc\\a.arj c:\\dest\\ ");
    // The ARJ password is never asked about and stays.
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_EQ(controls::instance<mainwin::Form11>()->password(), "two words");
}

// LHA gets the same two letters as ARJ for the same check box, and likewise the backslash after
// the destination.
TEST_F(ArjLhaPanels, WhatReachesLha) {
    openLha("c:\\arc", "a.lzh", "c:\\dest");
    EXPECT_TRUE(f->restorePanel(mainwin::Panel::Lha)->execute->isEnabled());
    f->restorePanel(mainwin::Panel::Lha)->execute->click();
    EXPECT_EQ(fakeLog(), " x c:\\arc\\a.lzh c:\\dest\\ ");
    f->restorePanel(mainwin::Panel::Lha)->toSubdirs->setValue(0);
    f->restorePanel(mainwin::Panel::Lha)->execute->click();
    EXPECT_EQ(fakeLog(), " e c:\\arc\\a.lzh c:\\dest\\ ");
}

TEST_F(ArjLhaPanels, WildcardNamesAreConfirmed) {
    struct Case {
        int archiver;          // 3 ARJ, 2 LZH
        const char* name;
        const char* question;  // nullptr: none
    };
    // Only the panel's own starting pattern is asked about, whatever its case. "*.arj" and "*.lz*"
    // can also stand for many archives but run without a question.
    const Case cases[] = {
        {.archiver = 3, .name = "*.a*",
         .question = "All ARJ files will be restored!"}, {.archiver = 3, .name = "*.A*",
         .question = "All ARJ files will be restored!"},
        {.archiver = 3, .name = "*.arj",
         .question = nullptr},                          {.archiver = 2, .name = "*.lzh",
         .question = "All LZH files will be restored!"},
        {.archiver = 2, .name = "*.LZH",
         .question = "All LZH files will be restored!"}, {.archiver = 2, .name = "*.lz*",
         .question = nullptr},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        if (c.archiver == 3) openArj("c:\\arc", name, "c:\\dest");
        else openLha("c:\\arc", name, "c:\\dest");
        auto* execute = c.archiver == 3 ? f->restorePanel(mainwin::Panel::Arj)->execute : f->restorePanel(mainwin::Panel::Lha)->execute;
        // Clears the record of the previous round; otherwise fakeRan would report that run and the
        // Cancel check would fail.
        forgetFakeLog();
        if (c.question) {
            // A question is answered twice: Cancel must start nothing, then OK is queued for the
            // click after this block. Clearing the boxes in between makes the later count of one
            // belong to the second click alone.
            boxes->expect(plat::IDCANCEL);
            execute->click();
            EXPECT_EQ(boxes->texts(), QStringList{c.question}) << c.name;
            EXPECT_EQ(boxes->boxes()[0].style, 65);
            EXPECT_FALSE(fakeRan()) << c.name;
            boxes->clear();
            boxes->expect(plat::IDOK);
        }
        execute->click();
        EXPECT_TRUE(fakeRan()) << c.name;
        // The name must reach the archiver as typed; the comparison with the question ignores case
        // but may not change it.
        EXPECT_NE(fakeLog().find(std::string("c:\\arc\\") + c.name), std::string::npos);
        EXPECT_EQ(boxes->boxes().size(), c.question ? 1u : 0u) << c.name;
        boxes->clear();
    }
}

TEST_F(ArjLhaPanels, ArjCodeSixNamesTheArchiveAsTyped) {
    // Mixed case and a space, so that a message which changed the case or cut the name at the
    // space would be noticed.
    openArj("c:\\arc", "No Such.ARJ", "c:\\dest");
    fakeEnds("6");
    boxes->expect(plat::IDOK);
    f->restorePanel(mainwin::Panel::Arj)->execute->click();
    EXPECT_EQ(boxes->texts(), QStringList{"Can not find No Such.ARJ"});
    EXPECT_EQ(boxes->boxes()[0].style, 64);
}

TEST_F(ArjLhaPanels, BusyRunsNothing) {
    // Both panels share this one busy mark, so a job started from either blocks the other. It is
    // cleared before the checks, so a failure does not leave it set.
    core::G().jobBusy = 1;
    openArj("c:\\arc", "a.arj", "c:\\dest");
    boxes->expect(plat::IDOK);
    f->restorePanel(mainwin::Panel::Arj)->execute->click();
    openLha("c:\\arc", "a.lzh", "c:\\dest");
    boxes->expect(plat::IDOK);
    f->restorePanel(mainwin::Panel::Lha)->execute->click();
    core::G().jobBusy = 0;
    EXPECT_EQ(boxes->texts(),
              QStringList({"Shell already running.\rPlease wait to shell has finished",
                           "Shell already running.\rPlease wait to shell has finished"}));
    EXPECT_FALSE(fakeRan());
}

TEST_F(ArjLhaPanels, TvndexinMissing) {
    // The same missing program is reported differently: the ARJ panel says that ARJ.EXE cannot be
    // found, the LHA panel gives the start-failure message.
    fs::remove(host("c:\\tolvane\\tvndexin.exe"));
    openArj("c:\\arc", "a.arj", "c:\\dest");
    boxes->expect(plat::IDOK);
    f->restorePanel(mainwin::Panel::Arj)->execute->click();
    EXPECT_EQ(boxes->texts(), QStringList{"Can not find ARJ.EXE!\rConfigure program."});
    EXPECT_EQ(boxes->boxes()[0].style, 48);
    EXPECT_EQ(beepCount(), 1);
    boxes->clear();

    openLha("c:\\arc", "a.lzh", "c:\\dest");
    boxes->expect(plat::IDOK);
    f->restorePanel(mainwin::Panel::Lha)->execute->click();
    EXPECT_EQ(boxes->texts(), QStringList{"Not enough memory, or TVNDEXIN.EXE is missing!"});
    EXPECT_EQ(boxes->boxes()[0].style, 48);
    // The beeps are counted over the whole case and are not cleared with the boxes, hence 2 here.
    EXPECT_EQ(beepCount(), 2);
    // A start that fails must release the busy mark, or every later job would be refused.
    EXPECT_EQ(core::G().jobBusy, 0);
}

TEST_F(ArjLhaPanels, UnreadableResult) {
    blockResultFile();
    // ARJ: no result is no success: beep and the start-failure message; the lists are re-read,
    // for ARJ may have written files before it ended.
    openArj("c:\\arc", "a.arj", "c:\\dest");
    // Written after the panel was opened, so the list cannot know the file yet. It is found below
    // only if the lists are read again after the run.
    write("c:\\dest\\new.txt", "x");
    boxes->expect(plat::IDOK);
    f->restorePanel(mainwin::Panel::Arj)->execute->click();
    EXPECT_TRUE(fakeRan());
    EXPECT_EQ(boxes->texts(), QStringList{"Not enough memory, or TVNDEXIN.EXE is missing!"});
    EXPECT_EQ(boxes->boxes().back().style, 48);
    EXPECT_EQ(beepCount(), 1);
    EXPECT_TRUE(listed(f->restorePanel(mainwin::Panel::Arj)->destination.file, "new.txt"));
    boxes->clear();

    // LHA: beep and the start-failure message; the lists stay.
    openLha("c:\\arc", "a.lzh", "c:\\dest");
    write("c:\\dest\\newer.txt", "x");
    boxes->expect(plat::IDOK);
    f->restorePanel(mainwin::Panel::Lha)->execute->click();
    EXPECT_EQ(boxes->texts(), QStringList{"Not enough memory, or TVNDEXIN.EXE is missing!"});
    EXPECT_EQ(beepCount(), 2);
    // The contrast to ARJ: the file is on the disk, but the list still shows the state from before
    // the run.
    EXPECT_FALSE(listed(f->restorePanel(mainwin::Panel::Lha)->destination.file, "newer.txt"));
}

TEST_F(ArjLhaPanels, TablesThroughTheWindow) {
    // One row of each table that differs between the two: the write-protected disk.
    openArj("c:\\arc", "a.arj", "c:\\dest");
    fakeEnds("critical");
    boxes->expect(plat::IDOK);
    f->restorePanel(mainwin::Panel::Arj)->execute->click();
    openLha("c:\\arc", "a.lzh", "c:\\dest");
    boxes->expect(plat::IDOK);
    f->restorePanel(mainwin::Panel::Lha)->execute->click();
    // The two texts differ only in the full stop at the end, which is enough to show that each
    // panel uses its own table.
    EXPECT_EQ(boxes->texts(), QStringList({"Disk write protected", "Disk write protected."}));
    // The result file must be gone after both runs, so that an old code cannot be taken for the
    // result of a later one.
    EXPECT_FALSE(exists("c:\\tolvane.res"));
}

TEST_F(ArjLhaPanels, DialogChain) {
    openArj("c:\\arc", "a.arj", "c:\\dest");
    f->restorePanel(mainwin::Panel::Arj)->advanced->click();
    auto* adv = controls::instance<mainwin::Form10>();
    EXPECT_TRUE(adv->isVisible());
    EXPECT_EQ(adv->caption(), "ARJ");
    EXPECT_EQ(adv->Label1->caption(), "Advanced functions:");
    // Each dialog disables the window it was opened from: the main window here, and "Advanced
    // functions:" once the password dialog is up. Closing has to enable them again in reverse
    // order.
    EXPECT_FALSE(f->isEnabled());

    adv->Command1->click();
    auto* pw = controls::instance<mainwin::Form11>();
    EXPECT_TRUE(pw->isVisible());
    EXPECT_EQ(pw->caption(), "ARJ");
    EXPECT_EQ(pw->Label1->caption(), "Type password:");
    EXPECT_FALSE(adv->isEnabled());
    pw->Text1->setText(QStringLiteral("kept"));
    // Command1 accepts the text and Command2 drops it. Dropping does not go back to the earlier
    // "kept" but leaves the password empty.
    pw->Command1->click();
    EXPECT_TRUE(adv->isEnabled());
    EXPECT_EQ(pw->password(), "kept");

    adv->Command1->click();
    pw->Text1->setText(QStringLiteral("gone"));
    pw->Command2->click();
    EXPECT_TRUE(pw->password().isEmpty());

    adv->Command1->click();
    pw->Text1->setText(QStringLiteral("gone"));
    // Closing the window directly must count as Command2 does: the typed text is dropped and the
    // dialog beneath is enabled again.
    pw->close();
    EXPECT_TRUE(pw->password().isEmpty());
    EXPECT_TRUE(adv->isEnabled());

    adv->Command3->click();
    EXPECT_FALSE(adv->isVisible());
    EXPECT_TRUE(f->isEnabled());
}

}  // namespace
}  // namespace restoretest
