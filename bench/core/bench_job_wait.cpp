// Measures the CPU time TOLVANE itself spends while it waits for a DOS job: a job that sleeps
// for 10 seconds (the Linux program sleep, run by TVNDEXIN without a window) goes through the
// job routine; getrusage(RUSAGE_SELF) before and after gives the CPU time of this process only.
// Goal: well under 0.1 s.
//
//   bench_job_wait [seconds]
#include <sys/resource.h>
#include <sys/time.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../bench_prefix.h"
#include "core/jobs.h"
#include "core/state.h"
#include "platform/dospath.h"
#include "platform/prefix.h"

namespace fs = std::filesystem;

namespace {

double cpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return secs(ru.ru_utime) + secs(ru.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string seconds = argc > 1 ? argv[1] : "10";
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    // A prefix of its own, with a window-less DOS box.
    const auto root = bench::MakeBenchPrefix();
    if (!root) return 1;
    std::ofstream(plat::windowsDirHost() / "tvndexin.pif") << "window=none\n";
    core::InitStartupState();

    core::JobSpec job;
    job.dosProgramDir = "z:\\usr\\bin\\";   // drive Z: is the whole Linux file system
    job.programFile = "sleep";
    job.arguments = QString::fromStdString(seconds);

    const double cpuBefore = cpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    const core::JobOutcome r = core::RunJob(job);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double cpu = cpuSeconds() - cpuBefore;

    std::error_code ec;
    fs::remove_all(*root, ec);
    if (!r.done() || r.code != 0) {
        std::fprintf(stderr, "the job failed (outcome %d, code %d)\n", int(r.kind), r.code);
        return 1;
    }
    std::printf("job of %s s: wall %.3f s, TOLVANE CPU time while waiting %.4f s (goal < 0.1 s): %s\n",
                seconds.c_str(), wall, cpu, cpu < 0.1 ? "ok" : "TOO MUCH");
    return cpu < 0.1 ? 0 : 2;
}
