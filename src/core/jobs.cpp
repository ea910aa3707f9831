#include "core/jobs.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <climits>
#include <memory>
#include <fstream>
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

QString TvndexinCommandLine(const QString& tolvaneDir, const JobSpec& spec) {
    QString line = tolvaneDir;
    line += QLatin1String("tvndexin ");
    line += spec.dosProgramDir;
    line += spec.programFile;
    line += QLatin1Char('"');
    line += spec.arguments;
    line += QLatin1Char('"');
    line += spec.inputFile;
    if (spec.blankBeforeResult) line += QLatin1Char(' ');
    line += QLatin1String(kResultFile);
    return line;
}

QString TvndexinCommandLine(const JobSpec& spec) { return TvndexinCommandLine(G().programDir, spec); }

// --- running ---------------------------------------------------------------------------------

namespace {

void reactToFailure(JobSpec::OnFailure how) {
    switch (how) {
    case JobSpec::OnFailure::BeepAndMessage:
        ErrorBeep();
        ShowJobStartFailed();
        break;
    case JobSpec::OnFailure::MessageOnly: ShowJobStartFailed(); break;
    case JobSpec::OnFailure::Silent: break;
    }
}

}  // namespace

bool StartJob(const QString& commandLine) {
    std::optional<plat::Job> job =
        plat::start(commandLine.toStdString(), plat::ShowState::Normal);
    if (!job) return false;
    ProgramState& g = G();
    g.job = *job;
    g.jobInstance = job->id;
    return true;
}

namespace {

// The job's descriptor is closed once it has been waited for; the record keeps the rest.
void finishWait(plat::Job& job) {
    if (G().job.id == job.id && G().job.pid == job.pid) G().job.exitFd = -1;
    plat::closeJob(job);
}

}  // namespace

void WaitForJob() {
    // A copy: a handler that runs during the wait may start (and wait for) a job of its own.
    plat::Job job = G().job;
    if (plat::moduleUsage(job) <= 0) {
        finishWait(job);
        return;
    }
    QEventLoop loop;
    auto check = [&] {
        if (plat::moduleUsage(job) <= 0) loop.quit();
    };
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> timer;
    if (job.exitFd >= 0) {
        notifier = std::make_unique<QSocketNotifier>(job.exitFd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &loop, check);
    } else {
        // No process descriptor on this system: a coarse timer instead.
        timer = std::make_unique<QTimer>();
        timer->setInterval(100);
        QObject::connect(timer.get(), &QTimer::timeout, &loop, check);
        timer->start();
    }
    // The process may have ended between the first look and the notifier's start.
    QTimer::singleShot(0, &loop, check);
    loop.exec();
    notifier.reset();
    timer.reset();
    finishWait(job);
}

JobResult RunDosJob(const JobSpec& spec) {
    JobResult result;
    ProgramState& g = G();
    if (spec.checkBusy && g.jobBusy == 1) {
        ShowJobBusy();
        result.outcome = JobResult::Outcome::Busy;
        return result;
    }
    if (!StartJob(TvndexinCommandLine(spec))) {
        reactToFailure(spec.onFailure);
        return result;
    }
    if (spec.setBusy) g.jobBusy = 1;
    WaitForJob();
    if (spec.setBusy) g.jobBusy = 0;

    std::optional<int> code = ReadResultFile();
    if (!code) {
        reactToFailure(spec.onFailure);
        return result;
    }
    if (spec.deleteResult) DeleteResultFile();
    result.outcome = JobResult::Outcome::Done;
    result.code = *code;
    return result;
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
    plat::Resolved r = plat::DosWorld::instance().resolve(kResultFile);
    if (!r.ok()) return std::nullopt;
    std::ifstream in(r.host, std::ios::binary);
    if (!in) return std::nullopt;
    // The first value is all that counts; a line is plenty.
    std::string text;
    std::getline(in, text);
    return ParseResultText(QByteArray::fromStdString(text));
}

void DeleteResultFile() { plat::deleteFile(kResultFile); }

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
