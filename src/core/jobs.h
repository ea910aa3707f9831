#pragma once
// DOS jobs: every run of an outside DOS program goes through TVNDEXIN, which runs it, waits
// and writes its exit word into "c:\tolvane.res".
//
// The command line:  <program dir>tvndexin <dir><file>"<arguments>"<input file>[ ]c:\tolvane.res
// TVNDEXIN splits it at the double quotes into program, argument string, optional input file and
// result file; the argument string becomes the DOS program's command tail.
#include <QByteArray>
#include <QString>
#include <optional>

namespace core {

// --- composing -------------------------------------------------------------------------------

// One piece (directory, file name, password) placed into an argument string. A piece holding a
// blank, a tab or a double quote is wrapped in escaped quotes, \"...\", which TVNDEXIN turns into
// a quoted argument of the DOS program ("c:\My Files\" → \"c:\My Files\\\"); any other piece is
// returned unchanged. Glue it to its switch: "-s" + dosArg(password) gives -s\"my pass\".
QString dosArg(const QString& piece);

struct JobSpec {
    QString dosProgramDir;       // directory of the DOS program, ends with "\" (e.g. G().settings.pkzipDir)
    QString programFile;         // as the caller spells it: "pkzip.exe", "pkunzip ", "arj.exe "
    QString arguments;           // the argument string (without the surrounding quotes)
    QString inputFile;           // standard input of the DOS program; empty = none
    bool blankBeforeResult = true;   // " c:\tolvane.res" (false: directly after the quote/input)

    // How the job routine runs it (not part of the command line):
    bool checkBusy = true;       // busy flag 1 → ShowJobBusy, nothing started
    bool setBusy = true;         // set the busy flag around WaitForJob
    bool deleteResult = true;    // delete "c:\tolvane.res" after reading it
    enum class OnFailure { BeepAndMessage, MessageOnly, Silent };
    OnFailure onFailure = OnFailure::BeepAndMessage;   // start failed / result unreadable
};

// The TVNDEXIN command line, byte-exact: tolvaneDir + "tvndexin " + spec.dosProgramDir +
// spec.programFile + '"' + spec.arguments + '"' + spec.inputFile + (" " if blankBeforeResult) +
// "c:\tolvane.res". Pure. Two pieces are adjusted so that TVNDEXIN still splits the line into
// the same arguments: a program path holding a blank or tab is put in double quotes (blanks the
// caller spells behind the file name stay behind the closing quote), and an argument string
// ending in "\" gets one blank behind it (else TVNDEXIN reads \" as a literal quote).
QString TvndexinCommandLine(const QString& tolvaneDir, const JobSpec& spec);
// The same with the program directory of the program-wide state.
QString TvndexinCommandLine(const JobSpec& spec);

// --- running ---------------------------------------------------------------------------------

struct JobResult {
    enum class Outcome { Done, Busy, StartFailed };
    Outcome outcome = Outcome::StartFailed;
    int code = -1;               // the exit word (Done only)
    bool done() const { return outcome == Outcome::Done; }
};

// The whole protocol: busy check (if spec.checkBusy) → compose → start in a normal window →
// busy flag 1 (if spec.setBusy) → WaitForJob → flag 0 → read the result file → delete it (if
// spec.deleteResult). A start that fails or a result file that cannot be read gives StartFailed
// after the reaction spec.onFailure asks for (default: ErrorBeep, then ShowJobStartFailed);
// the busy flag stays 0 then. Callers map `code` to their messages.
JobResult RunDosJob(const JobSpec& spec);

// Starts an already composed TVNDEXIN command line in a normal window and stores the instance
// in G().job / G().jobInstance. The result file of an earlier job is removed first (see
// ClearResultFile), so a TVNDEXIN that ends without writing one leaves nothing to read. False
// when it cannot be started, or when an earlier result cannot be removed (nothing shown).
bool StartJob(const QString& commandLine);

// Waits until the started job (G().job) has ended. The windows stay live: a nested event loop
// runs, woken by the end of the process (no polling). Event handlers run meanwhile; the busy
// flag is the guard that keeps them from starting a second job.
void WaitForJob();

// --- the result file -------------------------------------------------------------------------

// The first value of a result file's text as a 16-bit integer: blanks before it skipped, an
// optional sign, decimal digits, then only blanks, a comma or a line end. Empty text, text that
// is not a number, or a value outside -32768..32767 give nothing (unreadable).
std::optional<int> ParseResultText(const QByteArray& text);
// Reads "c:\tolvane.res"; nothing when it is missing or unreadable.
std::optional<int> ReadResultFile();
// Deletes "c:\tolvane.res", ignoring every error.
void DeleteResultFile();
// Makes sure no result of an earlier job can be read as the next one's: deletes
// "c:\tolvane.res" (its read-only bit does not matter, the file is ours) or, when the directory
// refuses that, empties it. False when a readable result is still there.
bool ClearResultFile();

// --- messages --------------------------------------------------------------------------------

// "Shell already running." + line break + "Please wait to shell has finished", style 64,
// title "Tolvane".
void ShowJobBusy();
// "Not enough memory, or TVNDEXIN.EXE is missing!", style 48.
void ShowJobStartFailed();
// The system's default beep.
void ErrorBeep();
// Replaces what ErrorBeep does (tests count beeps); nullptr restores the desktop's bell.
// Returns the previous replacement.
using BeepHandler = void (*)();
BeepHandler SetErrorBeepHandler(BeepHandler handler);

}  // namespace core
