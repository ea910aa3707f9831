// A stand-in archiver for the tests of the archive tools: it does no archiving, it ends with a
// chosen exit code and tells the test what it was given.
//
//   TVN_FAKE_EXIT   exit code (default 0)
//   TVN_FAKE_LOG    host file: the command tail received is written there
//   TVN_FAKE_LIST   host file: copied to the DOS path of a "-@<path>" argument (the listing)
//   TVN_FAKE_SLEEP_MS  milliseconds to work before it ends (default 0)
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/cmdline.h"
#include "platform/dospath.h"
#include "platform/launcher.h"

int main(int argc, char** argv) {
    const std::string tail = plat::receivedCommandLine(argc, argv);
    if (const char* log = std::getenv("TVN_FAKE_LOG")) std::ofstream(log, std::ios::binary) << tail;
    if (const char* list = std::getenv("TVN_FAKE_LIST")) {
        for (const std::string& a : plat::splitCrtLine(tail)) {
            if (a.rfind("-@", 0) != 0) continue;
            auto target = plat::DosWorld::instance().resolve(a.substr(2)).host;
            std::error_code ec;
            std::filesystem::copy_file(list, target,
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
    }
    if (const char* ms = std::getenv("TVN_FAKE_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
    const char* code = std::getenv("TVN_FAKE_EXIT");
    return code ? std::atoi(code) : 0;
}
