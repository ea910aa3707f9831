// Real archives through the dialogs: a ZIP made by Info-ZIP's zip, listed and partly restored
// through TVNDEXIN and the stand-in PKUNZIP, members deleted through the stand-in PKZIP, the
// results checked on disk and with Info-ZIP's own tools.
#include <QStringList>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "archtools/partial_restore.h"
#include "archtools/delete_members.h"
#include "archtools/memberlistbox.h"
#include "core/state.h"
#include "fixture.h"
#include "platform/prefix.h"

using namespace archtools;
using testsupport::ScriptedMessageBoxes;
namespace fs = std::filesystem;

namespace {

// Between them the names cover nesting, a blank, a letter of two UTF-8 bytes and a comma. The
// tests expect six members in this order, so adding one means changing the captions and the
// remaining list after deletion.
const std::vector<std::string> kMembers = {
    "top.txt", "sub/inner.txt", "sub/deep/d.c", "with blank.txt", "k\xC3\xA4se.txt", "a,b.txt",
};

// Binary mode keeps line ends as they are on disk. A missing file yields an empty string, which
// differs from each expected content and so fails the comparison.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ArchEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping leaves SetUp at once and the test body is not run. TearDown still is, and
        // resetting the empty pointer does no harm.
        if (!fs::exists(plat::binDir() / "pkunzip") || !fs::exists(plat::binDir() / "pkzip"))
            GTEST_SKIP() << "stand-in PKZIP/PKUNZIP not built";
        prefix = std::make_unique<archtest::ArchPrefix>();
        const fs::path src = prefix->driveC() / "src";
        for (const std::string& m : kMembers) {
            fs::create_directories((src / m).parent_path());
            // Each file contains its own path, so a member restored under a wrong name shows up in
            // the comparison.
            std::ofstream(src / m, std::ios::binary) << "content of " << m << "\n";
        }
        // The blanks in both directories and in the archive name are there so that every test with
        // this archive also checks that paths reach the programs in one piece.
        fs::create_directories(prefix->driveC() / "my arch");
        fs::create_directories(prefix->driveC() / "my out");
        archive = prefix->driveC() / "my arch" / "my test.zip";
        QStringList args{"-q", "-X", QString::fromStdString(archive.string())};
        for (const std::string& m : kMembers) args << QString::fromStdString(m);
        int rc = -1;
        // Run from inside "src", so the archive stores names such as "sub/inner.txt" relative to
        // it, just as kMembers spells them.
        archtest::run("zip", args, &rc, QString::fromStdString(src.string()));
        ASSERT_EQ(rc, 0);
    }
    void TearDown() override { prefix.reset(); }

    // An independent reading of the archive to compare the dialogs with. Names are taken line by
    // line, so "with blank.txt" stays whole.
    std::vector<std::string> zipinfo() {
        int rc = -1;
        std::string out = archtest::run("zipinfo", {"-1", QString::fromStdString(archive.string())}, &rc);
        std::vector<std::string> names;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);) names.push_back(l);
        return names;
    }

    // Looks the row up by name, so the tests do not depend on the position in the list. A name
    // that is absent gives -1, which is no valid row to click.
    static int rowOf(MemberListBox* list, const std::string& name) {
        for (int i = 0; i < list->listCount(); ++i)
            if (list->list(i) == QString::fromStdString(name)) return i;
        return -1;
    }

    std::unique_ptr<archtest::ArchPrefix> prefix;
    fs::path archive;
};

TEST_F(ArchEndToEnd, PartialRestoreOfSelectedMembers) {
    ScriptedMessageBoxes boxes;
    archtest::FakeRestoreHost host;
    host.options.sourceDir = "c:\\my arch";
    host.options.archiveName = "my test.zip";
    host.options.destinationDir = "c:\\my out";
    // With this set, "sub/inner.txt" is restored under "sub" in the destination; the second half
    // of the test switches it off.
    host.options.toSubdirs = true;
    ASSERT_TRUE(RestorePartsOfFile(host));
    Form23* f = controls::instance<Form23>();
    // Compares the order as well as the names: the dialog has to list the members as the archive
    // stores them.
    EXPECT_EQ(f->members(), zipinfo());
    EXPECT_EQ(f->Label2->caption(), "my test.zip contains 6 file(s).");

    for (const std::string& m : {std::string("sub/inner.txt"), std::string("with blank.txt"),
                                 std::string("k\xC3\xA4se.txt"), std::string("a,b.txt")}) {
        const int row = rowOf(f->List1, m);
        ASSERT_GE(row, 0) << m;
        archtest::clickRow(f->List1, row);
    }
    EXPECT_EQ(f->Label1->caption(), "4 files selected.");
    f->restoreClicked();
    // No box at all means that the restore ended with success, and that without a password there
    // is no question about clearing one.
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts().join("|").toStdString();
    EXPECT_FALSE(f->isVisible());

    const fs::path out = prefix->driveC() / "my out";
    EXPECT_EQ(slurp(out / "sub" / "inner.txt"), "content of sub/inner.txt\n");
    EXPECT_EQ(slurp(out / "with blank.txt"), "content of with blank.txt\n");
    EXPECT_EQ(slurp(out / "k\xC3\xA4se.txt"), "content of k\xC3\xA4se.txt\n");
    EXPECT_EQ(slurp(out / "a,b.txt"), "content of a,b.txt\n");
    // Members that were not selected must leave no trace, not even the empty directory that
    // "sub/deep/d.c" would have needed.
    EXPECT_FALSE(fs::exists(out / "top.txt"));
    EXPECT_FALSE(fs::exists(out / "sub" / "deep"));
    EXPECT_EQ(host.refreshed, 1);

    // Without the stored directories, and an existing file is not overwritten.
    std::ofstream(out / "d.c") << "mine";
    host.options.toSubdirs = false;
    // Whatever message the skipped file may cause is let through; the test looks only at the
    // content that remains.
    boxes.allowAll();
    ASSERT_TRUE(RestorePartsOfFile(host));
    archtest::clickRow(f->List1, rowOf(f->List1, "sub/deep/d.c"));
    f->restoreClicked();
    EXPECT_EQ(slurp(out / "d.c"), "mine");
    // With "O&verwrite existing files" it is.
    host.options.overwrite = true;
    // Forgets the boxes of the previous run, so the emptiness checked below speaks for the
    // overwriting run alone.
    boxes.clear();
    ASSERT_TRUE(RestorePartsOfFile(host));
    archtest::clickRow(f->List1, rowOf(f->List1, "sub/deep/d.c"));
    f->restoreClicked();
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(slurp(out / "d.c"), "content of sub/deep/d.c\n");
    EXPECT_FALSE(fs::exists(out / "sub" / "deep"));
}

TEST_F(ArchEndToEnd, PartialRestoreWithPassword) {
    const fs::path locked = prefix->driveC() / "my arch" / "locked.zip";
    int rc = -1;
    // Only one member goes in, so row 0 is the right one in both rounds. The password has a blank
    // and must reach the unpacker unbroken in the second round.
    archtest::run("zip", {"-q", "-P", "open sesame", QString::fromStdString(locked.string()), "top.txt"},
                  &rc, QString::fromStdString((prefix->driveC() / "src").string()));
    ASSERT_EQ(rc, 0);
    ScriptedMessageBoxes boxes;
    archtest::FakeRestoreHost host;
    host.options.sourceDir = "c:\\my arch";
    host.options.archiveName = "locked.zip";
    host.options.destinationDir = "c:\\my out";

    // A wrong password: a message, nothing restored, and the question.
    host.options.password = "wrong";
    // Boxes are let through while the dialog opens. After that the free pass is withdrawn and
    // exactly two answers are queued, in the order in which the boxes must come.
    boxes.allowAll();
    ASSERT_TRUE(RestorePartsOfFile(host));
    Form23* f = controls::instance<Form23>();
    boxes.clear();
    boxes.allowAll(false);
    boxes.expect(plat::IDOK);   // the table's message
    boxes.expect(plat::IDNO);   // "Clear password?"
    archtest::clickRow(f->List1, 0);
    f->restoreClicked();
    EXPECT_EQ(host.passwordCleared, 0);
    ASSERT_EQ(boxes.boxes().size(), 2u) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(boxes.boxes()[1].text, "Clear password?");
    EXPECT_FALSE(fs::exists(prefix->driveC() / "my out" / "top.txt"));

    // The listing opens with the wrong password as well as with this one; the difference shows
    // only when the member is unpacked.
    host.options.password = "open sesame";
    ASSERT_TRUE(RestorePartsOfFile(host));
    // Cleared after the listing, so the single text expected below belongs to the restore: the
    // right password brings the question without an error message before it.
    boxes.clear();
    archtest::clickRow(f->List1, 0);
    boxes.expect(plat::IDYES);
    f->restoreClicked();
    EXPECT_EQ(boxes.texts(), QStringList{"Clear password?"});
    EXPECT_EQ(host.passwordCleared, 1);
    EXPECT_EQ(slurp(prefix->driveC() / "my out" / "top.txt"), "content of top.txt\n");
}

TEST_F(ArchEndToEnd, DeleteMembers) {
    ScriptedMessageBoxes boxes;
    archtest::FakeDeleteHost host;
    host.name = "my test.zip";
    host.dir = "c:\\my arch";
    ASSERT_TRUE(DeleteFilesInArchive(host));
    Form30* f = controls::instance<Form30>();
    EXPECT_EQ(f->Label2->caption(), "The file my test.zip contains 6 files.");
    // The three members come from different places in the archive, so the others have to be kept
    // around the gaps.
    for (const std::string& m : {std::string("sub/deep/d.c"), std::string("with blank.txt"),
                                 std::string("k\xC3\xA4se.txt")})
        archtest::clickRow(f->List1, rowOf(f->List1, m));
    boxes.expect(plat::IDOK);
    f->deleteClicked();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "OK!");
    EXPECT_EQ(boxes.boxes()[0].title, "File(s) deleted");
    // The remaining three keep their original order, checked with a tool that has no part in the
    // deletion.
    EXPECT_EQ(zipinfo(), (std::vector<std::string>{"top.txt", "sub/inner.txt", "a,b.txt"}));
    int rc = -1;
    // A correct list of names does not prove that the data survived the rewriting, so the archive
    // is tested as well; exit code 0 means that no error was found.
    archtest::run("unzip", {"-tq", QString::fromStdString(archive.string())}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(host.main->isEnabled());
}

}  // namespace
