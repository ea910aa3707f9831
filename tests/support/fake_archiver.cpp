// The one stand-in archiver of the tests (PKZIP, PKUNZIP, ARJ, LHA as a test needs it): it does
// no archiving, it tells the test what it was given and ends as the test says.
//
//   TVN_FAKE_LOG       host file: the command tail received is written there
//   TVN_FAKE_STDIN     set: its standard input follows the tail in the log, after a line end
//   TVN_FAKE_LIST      host file: copied to the DOS path of a "-@<path>" argument (a listing)
//   TVN_FAKE_OUTPUT    host file: written anew (as an archiver writes its output) before it ends
//   TVN_FAKE_SLEEP_MS  milliseconds to work before it ends (default 0)
//   TVN_FAKE_EXIT      how it ends: a number N (exit code N, default 0), "ctrl-c" (by SIGINT;
//                      TVNDEXIN writes 256) or "critical" (the critical error 0, a
//                      write-protected disk; TVNDEXIN writes 512)
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

#include "dosexec/critical_error.h"
#include "platform/cmdline.h"
#include "platform/dospath.h"
#include "platform/launcher.h"

namespace {

void writeLog(const std::string& tail) {
    const char* log = std::getenv("TVN_FAKE_LOG");
    if (!log) return;
    std::ofstream out(log, std::ios::binary);
    out << tail;
    if (std::getenv("TVN_FAKE_STDIN"))
        out << '\n' << std::string(std::istreambuf_iterator<char>(std::cin), {});
}

void writeListing(const std::string& tail) {
    const char* list = std::getenv("TVN_FAKE_LIST");
    if (!list) return;
    for (const std::string& a : plat::splitCrtLine(tail)) {
        if (a.rfind("-@", 0) != 0) continue;
        auto target = plat::DosWorld::instance().resolve(a.substr(2)).host;
        std::error_code ec;
        std::filesystem::copy_file(list, target, std::filesystem::copy_options::overwrite_existing,
                                   ec);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string tail = plat::receivedCommandLine(argc, argv);
    writeLog(tail);
    writeListing(tail);
    if (const char* out = std::getenv("TVN_FAKE_OUTPUT")) {
        const std::string tmp = std::string(out) + ".new";
        std::ofstream(tmp, std::ios::binary) << "output of this run";
        std::filesystem::rename(tmp, out);
    }
    if (const char* ms = std::getenv("TVN_FAKE_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
    const char* how = std::getenv("TVN_FAKE_EXIT");
    if (!how) return 0;
    if (std::strcmp(how, "ctrl-c") == 0) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
        return 99;
    }
    if (std::strcmp(how, "critical") == 0) dosexec::exitWithCriticalError(0);
    return std::atoi(how);
}
