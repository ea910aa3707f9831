// Exit tables as data, PKZIP's result table presented row by row, and the fixed archiver messages.
#include <QStringList>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/backupjob.h"
#include "core/exittables.h"
#include "core/jobs.h"
#include "core/restorejob.h"
#include "core/zipjobs.h"
#include "core/state.h"
#include "support/scripted_msgbox.h"
#include "support/temp_prefix.h"

namespace {

// Checks how the exit code of a DOS job turns into a message box and a decision about what
// follows. LookupExit picks a row of a table, or its "other" row when no range holds the code;
// ShowExitMessage shows that row and returns its Then value. PresentOutcome stands above them and
// also handles outcomes that have no usable code, with a beep. The message boxes are recorded by
// ScriptedMessageBoxes, so that text, style and title can be compared afterwards.
const char* const kTooMany =
    "Not enough memory, or too many files in ZIP-archive.\r"
    "Further information: TOLVANE.HLP -Limitations of Tolvane";

// Shared by the tests of this file through countBeep; ReportZip sets it back to zero before each
// of its tests.
int g_beeps = 0;
void countBeep() { ++g_beeps; }

// TVNDEXIN's word for a DOS program that died of a signal other than an interrupt (768), and
// a stand-in's errorlevel for an error it has no code for (99): every table of the DOS jobs
// shows them through its "any other" row, never as a critical error or a memory shortage.
TEST(ExitTable, DeathBySignalAndInternalErrorTakeEveryOtherRow) {
    // A new row in one of these tables whose range takes in 99 or 768 makes this test fail. The
    // comparison is by address, so a row that merely has the same text as the "other" row does not
    // pass.
    const core::ExitTable* tables[] = {&core::backupExitTable(),      &core::ZipResultTable(),
                                       &core::ZipRestoreTable(),      &core::ArjRestoreTable(),
                                       &core::LhaRestoreTable(),      &core::restoreListingTable(),
                                       &core::restoreExtractTable(),  &core::deleteListingTable()};
    for (const core::ExitTable* t : tables)
        for (int code : {768, 99}) EXPECT_EQ(&core::LookupExit(*t, code), &t->other) << code;
}

TEST(ExitTable, RowsInOrderThenTheOtherRow) {
    // Static, because the show function in the constant rows below captures nothing and can reach
    // only variables of static storage.
    static int shown = 0;
    // The ranges overlap on purpose at 5: the search goes from the top and stops at the first hit,
    // so 5 gets "two to five" and 6 gets the row after it. The order of rows is therefore part of
    // a table's meaning.
    static constexpr core::ExitRow rows[] = {
        {.low = 0, .high = 0, .text = "zero", .style = 64, .title = "T0"},
        {.low = 1, .high = 1},                                              // no message
        {.low = 2, .high = 5, .text = "two to five", .style = 48, .then = core::Then::Stop},
        {.low = 5, .high = 9, .text = "never for five", .style = 16},       // later rows lose
        {.low = 10, .high = 10, .then = core::Then::Close, .show = [] { ++shown; }},
        {.low = 11, .high = 11, .text = "caller", .style = 0, .callerTitle = true},
    };
    // The "other" row has no range; it serves codes below the rows (-1) as well as above them
    // (345).
    static constexpr core::ExitTable table{rows, {.text = "other", .style = 48,
    .then = core::Then::Stop}};

    struct Case {
        int code;
        const char* text;   // nullptr: no box
        int style;
        const char* title;
        core::Then then;
    };
    // Where a row leaves out its title the box is called "Tolvane", and where it leaves out the
    // next step the answer is GoOn. The title "Mine" given by the caller appears only for code 11,
    // whose row asks for it.
    const Case cases[] = {
        {.code = 0, .text = "zero", .style = 64, .title = "T0",
         .then = core::Then::GoOn},     {.code = 1, .text = nullptr, .style = 0,
         .title = "Tolvane", .then = core::Then::GoOn},
        {.code = 2, .text = "two to five", .style = 48, .title = "Tolvane",
         .then = core::Then::Stop}, {.code = 5, .text = "two to five", .style = 48,
         .title = "Tolvane", .then = core::Then::Stop},
        {.code = 6, .text = "never for five", .style = 16, .title = "Tolvane",
         .then = core::Then::GoOn},
        {.code = 11, .text = "caller", .style = 0, .title = "Mine", .then = core::Then::GoOn},
        {.code = -1, .text = "other", .style = 48, .title = "Tolvane",
         .then = core::Then::Stop},     {.code = 345, .text = "other", .style = 48,
         .title = "Tolvane", .then = core::Then::Stop},
    };
    for (const auto& c : cases) {
        // A new recorder for each code, so that the count of boxes below belongs to this code
        // alone.
        testsupport::ScriptedMessageBoxes boxes;
        boxes.allowAll();
        EXPECT_EQ(core::ShowExitMessage(table, c.code, "Mine"), c.then) << c.code;
        // A row without text must stay silent but still return its next step, which was compared
        // above. There is no box to look at, so the loop moves on before the indexing below.
        if (!c.text) {
            EXPECT_TRUE(boxes.boxes().empty()) << c.code;
            continue;
        }
        // This has to be an ASSERT: after an EXPECT the next lines would index an empty list.
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.code;
        EXPECT_EQ(boxes.boxes()[0].text, c.text) << c.code;
        EXPECT_EQ(boxes.boxes()[0].style, c.style) << c.code;
        EXPECT_EQ(boxes.boxes()[0].title, c.title) << c.code;
    }
    testsupport::ScriptedMessageBoxes none;
    none.allowAll();
    // The row for 10 has a function in place of a text; it is run once, and the row's Close still
    // comes back.
    EXPECT_EQ(core::ShowExitMessage(table, 10), core::Then::Close);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(&core::LookupExit(table, 77), &table.other);
}

// How the deletion of members shows PKZIP's result.
core::JobPresentation zipResult(const char* title) {
    // The title given here reaches the box only through rows that take the caller's title: code 0
    // shows "Delete files", the failures keep "Tolvane".
    core::JobPresentation how;
    how.table = &core::ZipResultTable();
    how.title = QString::fromUtf8(title);
    return how;
}

// Starts each test from a reset program state with the beeps counted instead of sounded. The
// handler found at the start is kept and put back at the end, so tests that follow do not count
// into g_beeps.
class ReportZip : public ::testing::Test {
protected:
    void SetUp() override {
        core::ResetProgramState();
        g_beeps = 0;
        previous = core::SetErrorBeepHandler(countBeep);
    }
    void TearDown() override { core::SetErrorBeepHandler(previous); }

    testsupport::TempPrefix prefix;
    core::BeepHandler previous = nullptr;
};

TEST_F(ReportZip, EveryRowAndACodeOutsideAllRows) {
    struct Case {
        int code;
        const char* text;
        int style;
        const char* title;
    };
    // Several codes share one text, such as 2 with 3, 21 with 22 and 4 with 11. The neighbours 255
    // and 256 differ: the first reads as an interruption, the second gets the same general text as
    // 1 and 12.
    const Case cases[] = {
        {.code = 0, .text = "OK!", .style = 64, .title = "Delete files"},
        {.code = 2, .text = "Error in ZIP file. Use Zelkora!", .style = 48, .title = "Tolvane"},
        {.code = 3, .text = "Error in ZIP file. Use Zelkora!", .style = 48, .title = "Tolvane"},
        {.code = 21, .text = kTooMany, .style = 48, .title = "Tolvane"},
        {.code = 22, .text = kTooMany, .style = 48, .title = "Tolvane"},
        {.code = 14, .text = "Disk full!", .style = 48, .title = "Tolvane"},
        {.code = 15, .text = "ZIP file is read-only!", .style = 48, .title = "Tolvane"},
        {.code = 18, .text = "Could not open ZIP file!", .style = 48, .title = "Tolvane"},
        {.code = 345, .text = "Could not find PKZIP.EXE. Configure program.", .style = 64,
         .title = "Tolvane"},
        {.code = 255, .text = "Interrupted by user!", .style = 64, .title = "Tolvane"},
        {.code = 4, .text = "Insufficient memory!", .style = 64, .title = "Tolvane"},
        {.code = 11, .text = "Insufficient memory!", .style = 64, .title = "Tolvane"},
        {.code = 1, .text = "An error occured!", .style = 48, .title = "Tolvane"},
        {.code = 12, .text = "An error occured!", .style = 48, .title = "Tolvane"},
        {.code = 256, .text = "An error occured!", .style = 48, .title = "Tolvane"},
    };
    for (const auto& c : cases) {
        testsupport::ScriptedMessageBoxes boxes;
        boxes.allowAll();
        // A finished job gives GoOn even when its code is an error; for this table Stop comes only
        // from the outcomes without a code, tested below.
        EXPECT_EQ(core::PresentOutcome({core::JobOutcome::Kind::Done, c.code}, zipResult("Delete files")),
                  core::Then::GoOn);
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.code;
        EXPECT_EQ(boxes.boxes()[0].text, QString::fromUtf8(c.text)) << c.code;
        EXPECT_EQ(boxes.boxes()[0].style, c.style) << c.code;
        EXPECT_EQ(boxes.boxes()[0].title, c.title) << c.code;
    }
    // Error codes that could be read show their box without a beep.
    EXPECT_EQ(g_beeps, 0);
}

TEST_F(ReportZip, UnreadableResultBeepsAndShowsStartFailure) {
    // Being a number is not enough: 70000 is refused as out of range just like an empty or garbled
    // text.
    for (const char* text : {"", "junk", "70000"})
        EXPECT_EQ(core::ParseResultText(text), std::nullopt) << text;
    // The -1 must not be looked up in the table, or it would end in the "other" row with GoOn.
    // Both kinds have to lead to the same box and to Stop.
    for (auto kind : {core::JobOutcome::Kind::ResultUnreadable, core::JobOutcome::Kind::StartFailed}) {
        testsupport::ScriptedMessageBoxes boxes;
        boxes.allowAll();
        EXPECT_EQ(core::PresentOutcome({kind, -1}, zipResult("T")), core::Then::Stop);
        EXPECT_EQ(boxes.texts(), QStringList{"Not enough memory, or TVNDEXIN.EXE is missing!"});
    }
    // One beep for each of the two kinds.
    EXPECT_EQ(g_beeps, 2);
}

TEST(ArchiverMessages, TextsStylesAndTitles) {
    // There is no fixture here, so the test resets the program state itself.
    core::ResetProgramState();
    testsupport::ScriptedMessageBoxes boxes;
        boxes.allowAll();
    // The calls stand in the same order as the expected rows, because the boxes are compared by
    // position; a new message has to go into both lists at the same place.
    core::ShowTooManyFiles();
    core::ShowUnzipWarning();
    core::ShowPkunzipMissing();
    core::ShowJobBusy();
    core::ShowJobStartFailed();
    struct Expected {
        const char* text;
        int style;
        const char* title;
    };
    const Expected expected[] = {
        {.text = kTooMany, .style = 48, .title = "Tolvane"},
        {.text = "Some files was allready existing on the destination path, or some of the files was "
         "password protected or there was a CRC error in the ZIP file!",
         .style = 48, .title = "PKZIP warning:"},
        {.text = "Cannot find PKUNZIP.EXE!\rConfigure program.", .style = 64, .title = "Tolvane"},
        {.text = "Shell already running.\rPlease wait to shell has finished", .style = 64,
         .title = "Tolvane"},
        {.text = "Not enough memory, or TVNDEXIN.EXE is missing!", .style = 48, .title = "Tolvane"},
    };
    // Stops on a wrong count, since the loop uses the index for both lists.
    ASSERT_EQ(boxes.boxes().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(boxes.boxes()[i].text, expected[i].text) << i;
        EXPECT_EQ(boxes.boxes()[i].style, expected[i].style) << i;
        EXPECT_EQ(boxes.boxes()[i].title, expected[i].title) << i;
    }
}

}  // namespace
