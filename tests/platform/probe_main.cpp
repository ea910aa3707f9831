// Test helper: started by the launcher tests as one of our own programs. Writes to the file
// named by $TVN_PROBE_OUT how it was started: its argument vector, its own /proc cmdline, the
// command line it received, and its working directory.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/launcher.h"

int main(int argc, char** argv) {
    const char* outName = std::getenv("TVN_PROBE_OUT");
    if (!outName) return 3;
    std::ifstream self("/proc/self/cmdline", std::ios::binary);
    std::string procCmdline((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
    for (auto& c : procCmdline)
        if (c == '\0') c = ' ';
    std::string received = plat::receivedCommandLine(argc, argv);
    char cwd[4096] = {};
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    std::ofstream out(outName, std::ios::binary);
    out << "argc=" << argc << "\n";
    out << "proc=" << procCmdline << "\n";
    out << "received=" << received << "\n";
    out << "through=" << (plat::cameThroughLauncher() ? "yes" : "no") << "\n";
    out << "left=" << (std::getenv(plat::kCmdLineVar) ? "yes" : "no") << "\n";
    out << "cwd=" << cwd << "\n";
    const char* drive = std::getenv("TOLVANE_DOSDRIVE");
    out << "drive=" << (drive ? drive : "") << "\n";
    return 7;
}
