/*
 * Checks where the prefix, the directory tree that holds the DOS drives, is located, and how it is
 * laid out, repaired and locked. A TempPrefix arrives already laid out; tests then remove or
 * change entries and call ensurePrefix again. The layout marker settles what a missing optional
 * drive means: once the layout is complete, the user removed it, and before that it still has to
 * be created. Environment, size limit and lock belong to the whole process, so the order of steps
 * matters.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/prefix.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are for exact comparison. A file that cannot be opened reads
// as an empty string.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Prefix, LocationFollowsTheEnvironment) {
    const char* old = std::getenv("TOLVANE_PREFIX");
    // The text is copied before the environment changes, since the pointer from getenv may not
    // survive that. Later old is only tested for null, to tell whether there is a value to put
    // back.
    std::string saved = old ? old : "";
    unsetenv("TOLVANE_PREFIX");
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    // With TOLVANE_PREFIX unset, XDG_DATA_HOME decides; once that is unset as well, the path falls
    // back to .local/share below HOME. A root set with setPrefixRoot wins over that fallback.
    EXPECT_EQ(plat::prefixRoot(), fs::path("/tmp/xdg-test/tolvane"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(plat::prefixRoot(), fs::path(std::getenv("HOME")) / ".local/share/tolvane");
    plat::setPrefixRoot("/tmp/elsewhere");
    EXPECT_EQ(plat::prefixRoot(), fs::path("/tmp/elsewhere"));
    if (old) setenv("TOLVANE_PREFIX", saved.c_str(), 1);
    else unsetenv("TOLVANE_PREFIX");
}

TEST(Prefix, CreatesTheDosWorld) {
    testsupport::TempPrefix prefix;
    const fs::path r = prefix.root();
    struct stat st;
    ASSERT_EQ(stat(r.c_str(), &st), 0);
    // The mask leaves only the permission bits: the owner alone may enter the prefix.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The targets are compared as the text stored in the link. Drives A: to C: are relative to
    // dosdevices, so they still hold if the whole prefix is moved.
    struct Link {
        const char* link;
        fs::path target;
    } links[] = {
        {"dosdevices/a:", "../drive_a"},
        {"dosdevices/b:", "../drive_b"},
        {"dosdevices/c:", "../drive_c"},
        {"dosdevices/d:", std::getenv("HOME")},
        {"dosdevices/z:", "/"},
        {"drive_c/tolvane/tvndexin.exe", plat::binDir() / "tvndexin"},
        {"drive_c/pkzip.exe", plat::binDir() / "pkzip"},
        {"drive_c/pkunzip.exe", plat::binDir() / "pkunzip"},
        {"drive_c/pkzipfix.exe", plat::binDir() / "pkzipfix"},
        {"drive_c/zip2exe.exe", plat::binDir() / "zip2exe"},
        {"drive_c/arj.exe", plat::binDir() / "arj"},
        {"drive_c/lha.exe", plat::binDir() / "lha"},
        {"drive_c/windows/command.com", plat::binDir() / "command"},
        {"drive_c/windows/notepad.exe", plat::binDir() / "notepad"},
        {"drive_c/windows/pbrush.exe", plat::binDir() / "pbrush"},
        {"drive_c/windows/mplayer.exe", plat::binDir() / "mplayer"},
        {"drive_c/windows/winhelp.exe", plat::binDir() / "winhelp"},
        {"drive_c/tolvane/tolvan-w.rpf", fs::absolute(plat::dataDir() / "tolvan-w.rpf")},
        {"drive_c/tolvane/tolvan-f.rpf", fs::absolute(plat::dataDir() / "tolvan-f.rpf")},
    };
    for (const auto& l : links) {
        // Looks at the link and not at its target, so a link to a program that is not there passes
        // too. It has to come first because read_symlink throws on anything but a link.
        ASSERT_TRUE(fs::is_symlink(r / l.link)) << l.link;
        EXPECT_EQ(fs::read_symlink(r / l.link), l.target) << l.link;
    }
    for (const char* d : {"drive_a", "drive_b", "drive_c/windows", "drive_c/tolvane"})
        EXPECT_TRUE(fs::is_directory(r / d)) << d;
    EXPECT_NE(readAll(r / "drive_c/windows/System.ini").find("[boot.description]"), std::string::npos);
    EXPECT_EQ(readAll(r / "drive_c/windows/tvndexin.pif"), readAll(plat::dataDir() / "tolvan-w.rpf"));
    EXPECT_FALSE(fs::is_symlink(r / "drive_c/windows/tvndexin.pif"));  // a copy the program overwrites
}

// Drive C: and the program links are needed and come back when missing. The optional drives are
// the user's choice, and existing links and files are kept even if they differ from the standard
// layout.
TEST(Prefix, RepairsWhatIsMissingAndKeepsWhatTheUserChanged) {
    testsupport::TempPrefix prefix;
    const fs::path r = prefix.root();
    fs::remove(r / "dosdevices/c:");
    fs::remove(r / "drive_c/pkzip.exe");
    fs::remove(r / "dosdevices/z:");                       // a drive the user removed
    fs::remove(r / "dosdevices/d:");
    fs::create_directory_symlink("/tmp", r / "dosdevices/d:");  // a drive the user moved
    prefix.writeFile("drive_c/windows/tvndexin.pif", "window=none\n");
    prefix.writeFile("drive_c/windows/System.ini", "[boot.description]\ndisplay.drv=mine\n");
    fs::remove(r / "drive_c/arj.exe");
    fs::create_symlink("/usr/bin/arj", r / "drive_c/arj.exe");

    ASSERT_TRUE(plat::ensurePrefix());
    ASSERT_TRUE(plat::ensurePrefix());  // idempotent
    EXPECT_EQ(fs::read_symlink(r / "dosdevices/c:"), fs::path("../drive_c"));
    EXPECT_EQ(fs::read_symlink(r / "drive_c/pkzip.exe"), plat::binDir() / "pkzip");
    // symlink_status does not follow links, so this shows that no link stands there at all, not
    // merely that its target is missing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(r / "dosdevices/z:")));
    EXPECT_EQ(fs::read_symlink(r / "dosdevices/d:"), fs::path("/tmp"));
    EXPECT_EQ(fs::read_symlink(r / "drive_c/arj.exe"), fs::path("/usr/bin/arj"));
    EXPECT_EQ(readAll(r / "drive_c/windows/tvndexin.pif"), "window=none\n");
    EXPECT_EQ(readAll(r / "drive_c/windows/System.ini"), "[boot.description]\ndisplay.drv=mine\n");
}

}  // namespace

namespace {

// An empty prefix directory, as before the very first start.
void emptyPrefix(const fs::path& root) {
    // The root directory itself stays. The layout marker goes with the rest, so the next
    // ensurePrefix starts a first layout.
    for (const auto& e : fs::directory_iterator(root)) fs::remove_all(e.path());
}

bool hasLink(const fs::path& p) { return fs::is_symlink(fs::symlink_status(p)); }

// C: is not in the list because it is restored whenever it is missing.
const char* const kOptionalDrives[] = {"a:", "b:", "d:", "z:"};

}  // namespace

TEST(Prefix, FirstLayoutThatStoppedHalfWayIsCompletedWithItsDrives) {
    testsupport::TempPrefix prefix;
    const fs::path r = prefix.root();
    const fs::path devices = r / "dosdevices";

    // The first start stops before the drive links: something stands where drive B:'s
    // directory goes (as a full disk would stop the mkdir).
    emptyPrefix(r);
    // A plain file with that name blocks the directory for every user, root included, so the
    // failure does not depend on permissions.
    prefix.writeFile("drive_b", "in the way");
    std::string error;
    EXPECT_FALSE(plat::ensurePrefix(&error));
    EXPECT_FALSE(error.empty());
    // dosdevices already exists although its drive links were not made, so its presence cannot
    // stand for a complete layout; the marker must be absent instead.
    EXPECT_TRUE(fs::is_directory(devices));
    EXPECT_FALSE(fs::exists(fs::symlink_status(plat::layoutMarker())));

    // The next start completes the layout, the drives included.
    fs::remove(r / "drive_b");
    ASSERT_TRUE(plat::ensurePrefix(&error)) << error;
    for (const char* d : kOptionalDrives) EXPECT_TRUE(hasLink(devices / d)) << d;
    EXPECT_EQ(fs::read_symlink(devices / "z:"), fs::path("/"));
    EXPECT_TRUE(fs::exists(plat::layoutMarker()));

    // Once complete, a drive the user removes stays removed.
    fs::remove(devices / "z:");
    fs::remove(devices / "a:");
    ASSERT_TRUE(plat::ensurePrefix());
    EXPECT_FALSE(hasLink(devices / "z:"));
    EXPECT_FALSE(hasLink(devices / "a:"));
    EXPECT_TRUE(hasLink(devices / "c:"));
}

TEST(Prefix, FullDiskDuringTheFirstLayoutLeavesNoHalfWrittenFile) {
    testsupport::TempPrefix prefix;
    const fs::path r = prefix.root();
    emptyPrefix(r);

    // A disk that fills up: every write past 20 bytes fails (EFBIG), as root too.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with EFBIG and ensurePrefix can report the error.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard
    // limit again.
    small.rlim_cur = 20;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    bool ok = plat::ensurePrefix(&error);
    // Restored before the first expectation, since the limit would also cut off test output that
    // goes to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("System.ini"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(r / "drive_c/windows/System.ini"));   // no truncated file stays
    // Neither the final name nor the .new name may remain, or the next start could take a partial
    // file for a finished one.
    EXPECT_FALSE(fs::exists(r / "drive_c/windows/System.ini.new"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(plat::layoutMarker())));

    // The same prefix must now be completed from where it stopped, optional drives included.
    ASSERT_TRUE(plat::ensurePrefix(&error)) << error;
    EXPECT_NE(readAll(r / "drive_c/windows/System.ini").find("display.drv="), std::string::npos);
    EXPECT_EQ(readAll(r / "drive_c/windows/tvndexin.pif"), readAll(plat::dataDir() / "tolvan-w.rpf"));
    for (const char* d : kOptionalDrives) EXPECT_TRUE(hasLink(r / "dosdevices" / d)) << d;
    EXPECT_TRUE(fs::exists(plat::layoutMarker()));
}

TEST(Prefix, LayoutOfAnEarlierTolvaneCountsAsComplete) {
    // Laid out before the marker existed (tvndexin.pif was its last file); the user removed Z:.
    testsupport::TempPrefix prefix;
    const fs::path r = prefix.root();
    fs::remove(plat::layoutMarker());
    fs::remove(r / "dosdevices/z:");
    // The missing marker alone must not count as a first layout, or Z: would come back. The call
    // also writes the marker, so later starts can rely on it.
    ASSERT_TRUE(plat::ensurePrefix());
    EXPECT_FALSE(hasLink(r / "dosdevices/z:"));
    EXPECT_TRUE(fs::exists(plat::layoutMarker()));
}

// A flock lock belongs to one open of the file, not to the process. A second open in this test
// therefore conflicts with lockPrefix just as another process would, and closing it frees the
// lock.
TEST(Prefix, OneProcessAtATimeHoldsThePrefix) {
    testsupport::TempPrefix prefix;
    // Another Tolvane: its own open of the lock file, locked.
    int other = ::open(plat::prefixLockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(plat::lockPrefix(), plat::PrefixLock::TakenByAnother);
    ::close(other);   // it ended
    EXPECT_EQ(plat::lockPrefix(), plat::PrefixLock::Held);
    EXPECT_EQ(plat::lockPrefix(), plat::PrefixLock::Held);   // again in the same process

    // Now this process holds it, and programs started from here do not inherit it.
    other = ::open(plat::prefixLockFile().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // A result other than 0 means that the lock was refused, so lockPrefix still holds it.
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
    // Counts the descriptors of this process that lead to the lock file. Exactly one shows that
    // the repeated lockPrefix call left no second open behind.
    int held = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // An entry whose link cannot be read gives an empty path through the error code overload
        // and is passed over.
        if (fs::read_symlink(e.path(), ec) != fs::canonical(plat::prefixLockFile())) continue;
        ++held;
        // The entry's name is the descriptor number, so an entry named 7 is asked about with
        // fcntl(7, F_GETFD).
        int flags = ::fcntl(std::stoi(e.path().filename().string()), F_GETFD);
        EXPECT_TRUE(flags & FD_CLOEXEC) << "the lock would be inherited";
    }
    EXPECT_EQ(held, 1);
}
