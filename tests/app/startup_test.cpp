// Start-up before the main window: one Tolvane per prefix. The first Tolvane is the real
// program, started headless; the second start runs the same start routine in this process.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStringList>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "config/settingsfile.h"
#include "platform/prefix.h"
#include "support/scripted_msgbox.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

// Whether process `pid` holds an flock on `file` (/proc/locks: "1: FLOCK ADVISORY WRITE <pid>
// <major>:<minor>:<inode> ...").
bool holdsFlock(pid_t pid, const fs::path& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return false;
    const std::string inode = ":" + std::to_string(st.st_ino);
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream in(line);
        std::string number, kind, advisory, mode, holder, device;
        in >> number >> kind;
        if (kind == "->") in >> kind;   // a waiter
        in >> advisory >> mode >> holder >> device;
        if (kind == "FLOCK" && holder == std::to_string(pid) && device.size() > inode.size() &&
            device.compare(device.size() - inode.size(), inode.size(), inode) == 0)
            return true;
    }
    return false;
}

bool running(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        // A settings file, so the first Tolvane comes up without the first-run questions.
        std::ofstream(plat::windowsDirHost() / "tolvane.ini", std::ios::binary)
            << config::formatSettings(core::Settings()).toStdString();
    }
    void TearDown() override {
        if (first > 0) {
            ::kill(first, SIGKILL);
            ::waitpid(first, nullptr, 0);
        }
    }
    // Starts the real program on the test's prefix and waits until it holds the prefix.
    bool startFirstTolvane() {
        const std::string exe = (plat::binDir() / "tolvane").string();
        first = ::fork();
        if (first == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 2000; ++i) {
            if (holdsFlock(first, plat::prefixLockFile())) return true;
            if (!running(first)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    testsupport::TempPrefix prefix;
    testsupport::ScriptedMessageBoxes boxes;
    pid_t first = -1;
};

const QString kAlreadyRunning = QStringLiteral(
    "Tolvane is already running with the drives in\r%1\r\rTwo at a time would read each other's "
    "results and file lists, so this one does not start. Please use the Tolvane that is running, "
    "or end it and start again.");

TEST_F(Startup, SecondStartOnTheSamePrefixSaysSoAndEndsWhileTheFirstRuns) {
    ASSERT_TRUE(startFirstTolvane()) << "the first Tolvane did not come up";
    boxes.expect(plat::IDOK);
    EXPECT_FALSE(app::PrepareStart());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, kAlreadyRunning.arg(QString::fromStdString(prefix.root().string())));
    EXPECT_EQ(boxes.boxes()[0].style, 48);
    EXPECT_EQ(boxes.boxes()[0].title, "Tolvane");
    EXPECT_TRUE(running(first)) << "the first Tolvane ended";
    EXPECT_TRUE(holdsFlock(first, plat::prefixLockFile()));

    // The first one crashes: nothing it held stays behind, the next start goes ahead.
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    first = -1;
    boxes.clear();
    EXPECT_TRUE(app::PrepareStart());
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(holdsFlock(::getpid(), plat::prefixLockFile()));
}

TEST_F(Startup, FirstStartLaysOutTheDosWorld) {
    for (const auto& e : fs::directory_iterator(prefix.root())) fs::remove_all(e.path());
    EXPECT_TRUE(app::PrepareStart());
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(fs::exists(plat::layoutMarker()));
    EXPECT_TRUE(fs::is_symlink(plat::dosDevicesDir() / "z:"));
}

TEST_F(Startup, PrefixThatCannotBePreparedIsReported) {
    // A file where the prefix's drive C: directory goes.
    fs::remove_all(prefix.driveC());
    prefix.writeFile("drive_c", "not a directory");
    boxes.expect(plat::IDOK);
    EXPECT_FALSE(app::PrepareStart());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(
        "Cannot prepare " + QString::fromStdString(prefix.root().string()) + ":\r"))
        << boxes.boxes()[0].text.toStdString();
    EXPECT_EQ(boxes.boxes()[0].style, 16);
}

}  // namespace
