#pragma once
// The DOS box that closes when its job ends would take the reason of a failure with it: after a
// job that did not end with 0, TVNDEXIN keeps such a box open until the user presses Enter.
namespace dosexec {

// The launcher names a DOS box window that closes at the end in TOLVANE_DOSBOX=closes; a hidden
// job (an unattended run) and a box that stays open anyway have no such variable.
inline constexpr const char* kDosBoxVar = "TOLVANE_DOSBOX";
bool dosBoxClosesAtEnd();

// "Press Enter to close this window." on the terminal, then waits for a line. The wait ends
// as well when the window is closed (end of input, hang-up) or there is no terminal.
void waitForEnterToClose();

}  // namespace dosexec
