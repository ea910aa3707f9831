// A stand-in for PKUNZIP, ARJ and LHA in the restore tests: it restores nothing, writes the
// command tail it was handed to $TVN_RESTORE_LOG and ends as $TVN_RESTORE_EXIT says:
//   a number N   exit code N
//   "ctrl-c"     ends by SIGINT (TVNDEXIN writes 256)
//   "critical"   reports the critical error 0, a write-protected disk (TVNDEXIN writes 512)
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "dosexec/critical_error.h"
#include "platform/launcher.h"

int main(int argc, char** argv) {
    const std::string tail = plat::receivedCommandLine(argc, argv);
    if (const char* log = std::getenv("TVN_RESTORE_LOG")) std::ofstream(log, std::ios::binary) << tail;
    const char* how = std::getenv("TVN_RESTORE_EXIT");
    if (!how) return 0;
    if (std::strcmp(how, "ctrl-c") == 0) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
        return 99;
    }
    if (std::strcmp(how, "critical") == 0) dosexec::exitWithCriticalError(0);
    return std::atoi(how);
}
