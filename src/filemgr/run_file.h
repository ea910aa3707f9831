#pragma once
// "Run file" on a member extracted from an archive. A DOS or Windows program ("MZ") cannot run
// here and is refused in plain words; a program of this system (ELF) or a script ("#!"), such
// as a self-extractor ZIP2EXE made, gets its owner's execute bit and runs in the DOS box (the
// terminal the PIF of TVNDEXIN asks for), in the DOS current directory.
#include <QString>
#include <string>

namespace filemgr {

enum class ProgramKind { DosOrWindows, Native, NotAProgram };

// By the first bytes of the host file.
ProgramKind ClassifyProgram(const std::string& hostPath);

// The command line that runs a native program in the DOS box: through the terminal when the PIF
// opens one (`terminal`), else the program itself.
QString DosBoxCommandLine(const QString& dosPath, bool terminal);

// Runs the extracted file `dosPath` (shows the message when it cannot).
void RunExtractedFile(const QString& dosPath);

}  // namespace filemgr
