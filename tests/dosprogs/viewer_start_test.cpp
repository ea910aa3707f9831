// The viewers' stand-ins (notepad, pbrush, mplayer) start the desktop's opener detached: in a
// session of its own, not waited for, never ended by the stand-in; only a start that fails is
// an error.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "dosprogs/winprogs.h"

namespace {

TEST(ViewerStart, TheViewerLivesInASessionOfItsOwnAndIsNotWaitedFor) {
    int pid = -1;
    // A viewer the user keeps open far longer than any time limit the stand-in could have.
    ASSERT_EQ(dosprogs::startDetached({"sleep", "600"}, &pid), 0);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), 0) << "running after the start returned";
    EXPECT_EQ(::getsid(pid), pid) << "its own session";
    EXPECT_EQ(::getpgid(pid), pid) << "its own process group";
    EXPECT_NE(::getpgid(pid), ::getpgrp());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(ViewerStart, OnlyAStartThatFailsIsAnError) {
    EXPECT_EQ(dosprogs::startDetached({"tolvane-no-such-viewer"}), ENOENT);
    EXPECT_EQ(dosprogs::startDetached({}), EINVAL);
    // A program that starts and fails at once is no start failure: what it shows is its own.
    int pid = -1;
    EXPECT_EQ(dosprogs::startDetached({"false"}, &pid), 0);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace
