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

// Runs `runner` on the received command tail and returns its errorlevel.
int dosMain(int argc, char** argv, Runner runner);

}  // namespace dosprogs
