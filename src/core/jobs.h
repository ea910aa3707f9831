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

#include "core/exittables.h"
#include "platform/launcher.h"

namespace core {

// --- composing -------------------------------------------------------------------------------

// One piece (directory, file name, password) placed into an argument string. A piece holding a
// blank, a tab or a double quote is wrapped in escaped quotes, \"...\", which TVNDEXIN turns into
// a quoted argument of the DOS program ("c:\My Files\" → \"c:\My Files\\\"); any other piece is
// returned unchanged. Glue it to its switch: "-s" + dosArg(password) gives -s\"my pass\".
QString dosArg(const QString& piece);

struct JobSpec {
    QString dosProgramDir;       // directory of the DOS program, ends with "\" (e.g. settings().pkzipDir)
    QString programFile;         // as the caller spells it: "pkzip.exe", "pkunzip ", "arj.exe "
    QString arguments;           // the argument string (without the surrounding quotes)
    QString inputFile;           // standard input of the DOS program; empty = none
    bool blankBeforeResult = true;   // " c:\tolvane.res" (false: directly after the quote/input)

    // Not part of the command line: delete "c:\tolvane.res" once it has been read.
    bool deleteResult = true;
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

// How a DOS job ended, as the job runner saw it. The runner shows nothing; PresentOutcome does.
struct JobOutcome {
    // Interrupted: a signal of an unattended run (see JobInterrupts) came before the job could
    // start, or the job had to be killed; no result was read and none is left.
    enum class Kind { Busy, StartFailed, ResultUnreadable, Done, Interrupted };
    Kind kind = Kind::StartFailed;
    int code = -1;               // the exit word (Done only)
    bool done() const { return kind == Kind::Done; }
};

// The whole protocol, silently: a job already running gives Busy and starts nothing; else
// compose → start in a normal window, or hidden when G().jobWindow says so (the result of an
// earlier job removed first) → busy while it runs (the windows stay live, see BusyGuard) →
// read the result file → delete it (if spec.deleteResult). A start that fails gives
// StartFailed, a result file that cannot be read ResultUnreadable (the file is left as it is).
JobOutcome RunJob(const JobSpec& spec);

// An unattended run is ended by SIGTERM (cron's timeout, kill), SIGHUP (the terminal went) or
// SIGINT (Ctrl-C). While a JobInterrupts lives, these signals no longer end the program at once;
// they are noted (a self-pipe wakes the wait) and:
//  - a job being waited for gets the first one passed on as its DOS box would pass it
//    (plat::signalJob): the DOS program ends its tool, removes its temporary files and ends,
//    TVNDEXIN writes its result, which is read, shown and removed as always;
//  - a second signal, or a job still running kInterruptGrace after the first, ends the job's
//    processes at once (plat::killJob); its result file is removed (Kind::Interrupted);
//  - no job starts once a signal came (Kind::Interrupted).
// A signal the program was started to ignore (nohup's SIGHUP) stays ignored. Its end gives the
// signals their earlier reactions back (the window never has one: there they end the program).
inline constexpr int kInterruptGraceMs = 15000;
class JobInterrupts {
public:
    JobInterrupts();
    ~JobInterrupts();
    JobInterrupts(const JobInterrupts&) = delete;
    JobInterrupts& operator=(const JobInterrupts&) = delete;
};
// The first of those signals that came while a JobInterrupts lives; 0 when none came.
int InterruptSignal();

// The one busy flag of the program: set while the program waits for a DOS job. The windows
// stay live during the wait (a nested event loop runs), so every action that would start a
// second job, or touch the files of the running one, asks JobBusy() first.
class BusyGuard {
public:
    BusyGuard();
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    int previous_;
};
bool JobBusy();
// For an action that must not even begin while a job runs (it would rewrite that job's list
// file, say): true, after "Shell already running.", when a job runs.
bool RefuseIfBusy();

// How a caller wants an outcome shown.
enum class OnFailure { BeepAndMessage, MessageOnly, Silent };
struct JobPresentation {
    const ExitTable* table = nullptr;   // Done: the row of the exit word; none = nothing shown
    QString archiveName;                // put where a row's text says "%1"
    QString title;                      // the title of rows marked callerTitle
    OnFailure onFailure = OnFailure::BeepAndMessage;   // start failed / result unreadable
    void (*startFailed)() = nullptr;    // the message of a failed start; none = ShowJobStartFailed
};

// Busy: "Shell already running." and Stop. Start failed or result unreadable: the reaction
// onFailure asks for (the beep, then startFailed or ShowJobStartFailed for a failed start,
// ShowJobStartFailed for an unreadable result) and Stop. Done: the table's row shown, its Then
// returned (GoOn without a table).
Then PresentOutcome(const JobOutcome& outcome, const JobPresentation& how);

// Starts an outside program (not through TVNDEXIN) and does not wait for it: the program is
// reaped once it ends, so it leaves nothing behind. False when it cannot be started (nothing
// shown).
bool StartWithoutWaiting(const QString& commandLine, plat::ShowState show);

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
