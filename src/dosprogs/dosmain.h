#pragma once
// The common start of every stand-in: the command tail as the caller handed it, the DOS
// world, Ctrl-C handling, and the critical-error channel kept away from the real tools.
#include <string>
#include <string_view>

namespace dosprogs {

using Runner = int (*)(std::string_view tail);

// The command tail as the caller handed it, once the critical-error channel is kept away from
// the real tools, Ctrl-C is handled and the DOS world is read: the start of every stand-in,
// DOS or Windows.
std::string receiveCommandTail(int argc, char** argv);

// The errorlevel of a stand-in that met an error it has no code for (an exception: memory ran
// out, a value out of range): no table has a row for it, so every caller shows its "any other"
// message. The DOS box says what happened.
inline constexpr int kInternalErrorCode = 99;

// Runs `runner` on the received command tail and returns its errorlevel; no exception leaves
// it (kInternalErrorCode after saying why).
int dosMain(int argc, char** argv, Runner runner);

}  // namespace dosprogs
