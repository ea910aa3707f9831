#include "core/jobs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <climits>
#include <functional>
#include <memory>
#include <iterator>

#include "core/state.h"
#include "platform/cmdline.h"
#include "platform/dospath.h"
#include "platform/fileops.h"
#include "platform/launcher.h"
#include "platform/msgbox.h"
#include "platform/screen.h"

namespace core {

// --- composing -------------------------------------------------------------------------------

QString dosArg(const QString& piece) {
    // The DOS program splits its command tail by the C run-time rule, so the piece is quoted for
    // that rule; every quote of the result is then escaped for TVNDEXIN's rule (\" is a literal
    // quote inside TVNDEXIN's quoted argument string, every other backslash stays as it is).
    const std::string raw = piece.toStdString();
    if (raw.find_first_of(" \t\"") == std::string::npos) return piece;
    const std::string crt = plat::quoteCrtArgument(raw);
    std::string escaped;
    escaped.reserve(crt.size() + 8);
    for (char c : crt) {
        if (c == '"') escaped += '\\';
        escaped += c;
    }
    return QString::fromStdString(escaped);
}

namespace {

// The DOS program's directory and file name as TVNDEXIN must see them: one argument. A path with
// a blank ("c:\My Tools\pkzip.exe") is put in double quotes, which TVNDEXIN's rule strips
// again; the blanks some callers spell after the file name stay outside the quotes. Any other
// path is written as it is.
QString programPiece(const JobSpec& spec) {
    const QString path = spec.dosProgramDir + spec.programFile;
    qsizetype end = path.size();
    while (end > 0 && path[end - 1] == QLatin1Char(' ')) --end;
    const QString name = path.left(end);
    if (!name.contains(QLatin1Char(' ')) && !name.contains(QLatin1Char('\t'))) return path;
    return QString::fromStdString(plat::quoteTvndexinArgument(name.toStdString())) + path.mid(end);
}

// A backslash right before the closing double quote would make TVNDEXIN read the pair as a
// literal quote ("c:docs\" would swallow the rest of the line), so such an argument string
// gets one blank at its end; the DOS program's own splitting drops it.
QString argumentPiece(const JobSpec& spec) {
    if (spec.arguments.endsWith(QLatin1Char('\\'))) return spec.arguments + QLatin1Char(' ');
    return spec.arguments;
}

}  // namespace

QString TvndexinCommandLine(const QString& tolvaneDir, const JobSpec& spec) {
    QString line = tolvaneDir;
    line += QLatin1String("tvndexin ");
    line += programPiece(spec);
    line += QLatin1Char('"');
    line += argumentPiece(spec);
    line += QLatin1Char('"');
    line += spec.inputFile;
    if (spec.blankBeforeResult) line += QLatin1Char(' ');
    line += G().resultFile;
    return line;
}

QString TvndexinCommandLine(const JobSpec& spec) { return TvndexinCommandLine(G().programDir, spec); }

// --- running ---------------------------------------------------------------------------------

namespace {

// Calls `ended` once, when the started program has ended, woken by the end of the process (no
// polling where the system gives a process descriptor; a coarse timer where it does not).
// The watchers belong to `owner` and go quiet before `ended` runs, so `ended` may close the
// job's descriptor.
void watchUntilEnded(const plat::Job& job, QObject* owner, std::function<void()> ended) {
    QSocketNotifier* notifier = nullptr;
    QTimer* timer = nullptr;
    if (job.exitFd >= 0) {
        notifier = new QSocketNotifier(job.exitFd, QSocketNotifier::Read, owner);
    } else {
        timer = new QTimer(owner);
        timer->setInterval(100);
        timer->start();
    }
    auto done = std::make_shared<bool>(false);
    auto check = [job, notifier, timer, done, ended] {
        if (*done || plat::moduleUsage(job) > 0) return;
        *done = true;
        if (notifier) notifier->setEnabled(false);
        if (timer) timer->stop();
        ended();
    };
    if (notifier) QObject::connect(notifier, &QSocketNotifier::activated, owner, check);
    if (timer) QObject::connect(timer, &QTimer::timeout, owner, check);
    // The process may have ended between the first look and the watcher's start.
    QTimer::singleShot(0, owner, check);
}

// Starts an already composed TVNDEXIN command line in a normal window and stores the instance
// in G().job / G().jobInstance. The result file of an earlier job is removed first (see
// ClearResultFile), so a TVNDEXIN that ends without writing one leaves nothing to read. False
// when it cannot be started, or when an earlier result cannot be removed.
bool StartJob(const QString& commandLine) {
    if (!ClearResultFile()) return false;
    std::optional<plat::Job> job =
        plat::start(commandLine.toStdString(), G().jobWindow);
    if (!job) return false;
    ProgramState& g = G();
    g.job = *job;
    g.jobInstance = job->id;
    return true;
}

// The job's descriptor is closed once it has been waited for; the record keeps the rest.
void finishWait(plat::Job& job) {
    if (G().job.id == job.id && G().job.pid == job.pid) G().job.exitFd = -1;
    plat::closeJob(job);
}

// --- interrupts of an unattended run ---------------------------------------------------------

volatile sig_atomic_t s_firstInterrupt = 0;
int s_interruptPipe[2] = {-1, -1};
constexpr int kInterruptSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The handler: only notes the signal and wakes the wait (async-signal-safe calls only).
void noteInterrupt(int sig) {
    const int saved = errno;
    // Each thread may take a signal; the first one noted wins.
    __sync_bool_compare_and_swap(&s_firstInterrupt, 0, sig);
    const unsigned char byte = static_cast<unsigned char>(sig);
    const ssize_t ignored = ::write(s_interruptPipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

// During a wait: the first signal is passed on to the job, the grace timer started; a second
// one, or the timer, kills the job. `*killed` tells the waiter which way the job went.
void watchInterrupts(const plat::Job& job, QObject* owner, bool* killed) {
    if (s_interruptPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(s_interruptPipe[0], QSocketNotifier::Read, owner);
    auto* grace = new QTimer(owner);
    grace->setSingleShot(true);
    grace->setInterval(kInterruptGraceMs);
    auto kill = [job, killed] {
        if (*killed) return;
        *killed = true;
        plat::killJob(job);
    };
    QObject::connect(grace, &QTimer::timeout, owner, kill);
    auto passedOn = std::make_shared<bool>(false);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [job, grace, passedOn, kill] {
        unsigned char received[32];
        ssize_t n;
        while ((n = ::read(s_interruptPipe[0], received, sizeof received)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                if (*passedOn) {
                    kill();
                    continue;
                }
                *passedOn = true;
                plat::signalJob(job, received[i]);
                grace->start();
            }
        }
    });
}

// Waits until the started job (G().job) has ended. The windows stay live: a nested event loop
// runs. Event handlers run meanwhile; the busy flag keeps them from starting a second job.
// True when an interrupt made the job be killed.
bool WaitForJob() {
    // A copy: a handler that runs during the wait may start (and wait for) a job of its own.
    plat::Job job = G().job;
    bool killed = false;
    if (plat::moduleUsage(job) > 0) {
        QEventLoop loop;
        {
            QObject watchers;
            watchUntilEnded(job, &watchers, [&loop] { loop.quit(); });
            watchInterrupts(job, &watchers, &killed);
            loop.exec();
        }
    }
    finishWait(job);
    return killed;
}

}  // namespace

// The reactions the signals had before; a signal the caller ignores (nohup's SIGHUP) stays
// ignored.
struct sigaction s_previousReaction[std::size(kInterruptSignals)];

JobInterrupts::JobInterrupts() {
    s_firstInterrupt = 0;
    if (::pipe2(s_interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        s_interruptPipe[0] = s_interruptPipe[1] = -1;
        return;   // the signals keep their reactions
    }
    struct sigaction note {};
    note.sa_handler = noteInterrupt;
    sigemptyset(&note.sa_mask);
    note.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kInterruptSignals); ++i) {
        ::sigaction(kInterruptSignals[i], nullptr, &s_previousReaction[i]);
        if (s_previousReaction[i].sa_handler != SIG_IGN)
            ::sigaction(kInterruptSignals[i], &note, nullptr);
    }
}

JobInterrupts::~JobInterrupts() {
    if (s_interruptPipe[0] < 0) return;
    for (std::size_t i = 0; i < std::size(kInterruptSignals); ++i)
        ::sigaction(kInterruptSignals[i], &s_previousReaction[i], nullptr);
    for (int& fd : s_interruptPipe) {
        ::close(fd);
        fd = -1;
    }
}

int InterruptSignal() { return s_firstInterrupt; }

BusyGuard::BusyGuard() : previous_(G().jobBusy) { G().jobBusy = 1; }
BusyGuard::~BusyGuard() { G().jobBusy = previous_; }

bool JobBusy() { return G().jobBusy == 1; }

bool RefuseIfBusy() {
    if (!JobBusy()) return false;
    ShowJobBusy();
    return true;
}

JobOutcome RunJob(const JobSpec& spec) {
    JobOutcome outcome;
    if (JobBusy()) {
        outcome.kind = JobOutcome::Kind::Busy;
        return outcome;
    }
    if (InterruptSignal()) {
        outcome.kind = JobOutcome::Kind::Interrupted;
        return outcome;
    }
    if (!StartJob(TvndexinCommandLine(spec))) return outcome;   // StartFailed
    bool killed = false;
    {
        BusyGuard busy;
        killed = WaitForJob();
    }
    if (killed) {
        DeleteResultFile();
        outcome.kind = JobOutcome::Kind::Interrupted;
        return outcome;
    }
    std::optional<int> code = ReadResultFile();
    // An interrupted run leaves no result behind, whatever its caller wanted to read later.
    const bool interrupted = InterruptSignal() != 0;
    if (!code) {
        if (interrupted) DeleteResultFile();
        outcome.kind = JobOutcome::Kind::ResultUnreadable;
        return outcome;
    }
    if (spec.deleteResult || interrupted) DeleteResultFile();
    outcome.kind = JobOutcome::Kind::Done;
    outcome.code = *code;
    return outcome;
}

Then PresentOutcome(const JobOutcome& outcome, const JobPresentation& how) {
    using Kind = JobOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Busy: ShowJobBusy(); return Then::Stop;
    case Kind::Interrupted: return Then::Stop;   // the unattended run says why it ends
    case Kind::StartFailed:
    case Kind::ResultUnreadable: {
        if (how.onFailure == OnFailure::Silent) return Then::Stop;
        if (how.onFailure == OnFailure::BeepAndMessage) ErrorBeep();
        const bool ownMessage = outcome.kind == Kind::StartFailed && how.startFailed;
        if (ownMessage) how.startFailed();
        else ShowJobStartFailed();
        return Then::Stop;
    }
    case Kind::Done: break;
    }
    if (!how.table) return Then::GoOn;
    return ShowExitMessage(*how.table, outcome.code, how.title, how.archiveName);
}

bool StartWithoutWaiting(const QString& commandLine, plat::ShowState show) {
    std::optional<plat::Job> started = plat::start(commandLine.toStdString(), show);
    if (!started) return false;
    // The watcher owns itself and goes with the job.
    auto* watcher = new QObject(qApp);
    auto job = std::make_shared<plat::Job>(*started);
    watchUntilEnded(*job, watcher, [watcher, job] {
        plat::closeJob(*job);
        watcher->deleteLater();
    });
    return true;
}

// --- the result file -------------------------------------------------------------------------

std::optional<int> ParseResultText(const QByteArray& text) {
    int i = 0;
    const int n = int(text.size());
    auto blank = [&](int k) { return k < n && (text[k] == ' ' || text[k] == '\t'); };
    while (blank(i)) ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const int digitsStart = i;
    long long value = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        if (value > 32768) return std::nullopt;
        ++i;
    }
    if (i == digitsStart) return std::nullopt;
    while (blank(i)) ++i;
    if (i < n && text[i] != ',' && text[i] != '\r' && text[i] != '\n') return std::nullopt;
    if (negative) value = -value;
    if (value < -32768 || value > 32767) return std::nullopt;
    return int(value);
}

std::optional<int> ReadResultFile() {
    // TVNDEXIN writes a few digits; anything that is not a small regular file is not its result
    // (and a FIFO in its place must not stop the program).
    constexpr std::size_t kMostResultBytes = 4096;
    std::optional<std::string> text = plat::readSmallFile(G().resultFile.toStdString(), kMostResultBytes);
    if (!text) return std::nullopt;
    // The first value is all that counts; a line is plenty.
    return ParseResultText(QByteArray::fromStdString(text->substr(0, text->find('\n'))));
}

void DeleteResultFile() { plat::deleteFile(G().resultFile.toStdString()); }

bool ClearResultFile() {
    plat::Resolved r = plat::DosWorld::instance().resolve(G().resultFile.toStdString());
    if (!r.ok()) return !ReadResultFile();
    struct stat st;
    if (::lstat(r.host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(r.host.c_str()) != 0 &&
        S_ISREG(st.st_mode)) {
        // A root directory that refuses deletion may still let the file be emptied, and an empty
        // result file is unreadable.
        int fd = ::open(r.host.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }
    return !ReadResultFile();
}

// --- messages --------------------------------------------------------------------------------

void ShowJobBusy() {
    plat::MsgBox(QStringLiteral("Shell already running.") + G().lineBreak +
                     QStringLiteral("Please wait to shell has finished"),
                 64, QString::fromLatin1(kProgramName));
}

void ShowJobStartFailed() {
    plat::MsgBox(QStringLiteral("Not enough memory, or TVNDEXIN.EXE is missing!"), 48);
}

namespace {
BeepHandler s_beepHandler = nullptr;
}  // namespace

void ErrorBeep() {
    if (s_beepHandler) s_beepHandler();
    else plat::messageBeep();
}

BeepHandler SetErrorBeepHandler(BeepHandler handler) {
    BeepHandler previous = s_beepHandler;
    s_beepHandler = handler;
    return previous;
}

}  // namespace core
