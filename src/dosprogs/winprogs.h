#pragma once
// The Windows program stand-ins: "command.com" (a terminal with the user's shell in the
// current directory), "notepad.exe", "pbrush.exe", "mplayer.exe" (the desktop's default
// application for their file), "winhelp.exe" (a small help window for an HTML help file).
// A missing file or program is told on standard error and, with a display, in a message box.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dosprogs {

// The file a Windows program was given: the whole command tail (Windows programs take it as
// one name), surrounding blanks and quotes removed.
std::string windowsFileArgument(std::string_view tail);

// The terminal command for "command.com": xterm running $SHELL (else /bin/sh) as a login-less
// interactive shell.
std::vector<std::string> terminalCommand(const std::string& shell);

// Tells the user about a failure: stderr, plus a message box when a display is there.
void tellFailure(const std::string& program, const std::string& text);

// Starts a program that lives on its own (a viewer the user keeps open): in a session of its
// own, never waited for and never ended by this process. 0 when it started, else the errno of
// the start that failed; `pid` (if given) gets its process id.
int startDetached(const std::vector<std::string>& argv, int* pid = nullptr);

// Viewing never executes: a desktop entry (.desktop), a script ("#!"), a program (ELF, MZ) or
// any file with an execute bit is shown as text in a window of our own instead of being handed
// to xdg-open (which would start a desktop entry or a script).
bool mustShowAsText(const std::filesystem::path& file);

// A help file this help program cannot show: the binary Windows help format (and any file with
// a NUL byte near its start). Our help files are HTML.
bool isBinaryHelpFile(const std::filesystem::path& file);

int runCommandCom(int argc, char** argv);
int runOpener(int argc, char** argv, const char* programName);   // notepad, pbrush, mplayer
int runWinhelp(int argc, char** argv);

}  // namespace dosprogs
