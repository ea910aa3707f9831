#pragma once
// Reading what the caller hands a stand-in on standard input.
#include <string>

namespace dosprogs {

// The archive comment for "-z": the whole of standard input when it is a file or a pipe (a
// pipe that stays silent for a minute ends it); on a terminal, lines typed until a line with
// a single "." or end of input.
std::string readCommentInput();

// Asks a yes/no question on the terminal (standard input); false without a terminal.
bool askYesNo(const std::string& question, bool* all = nullptr);

}  // namespace dosprogs
