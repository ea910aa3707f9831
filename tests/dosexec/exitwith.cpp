// A small DOS program for the tests of TVNDEXIN and the job runner. Its command tail holds one
// command and its arguments (split by the C run-time rule):
//
//   exit N              ends with exit code N
//   say N TEXT ...      writes TEXT (a line) on standard output, ends with exit code N
//   signal N            ends by signal N (2 = SIGINT, 15 = SIGTERM, 9 = SIGKILL, ...)
//   critical N          reports a critical error with code N (dosexec::exitWithCriticalError)
//   stdin FILE          copies standard input to FILE, or writes "closed" when handle 0 is closed
//   tail FILE ...       writes how it got its command line: "env:<TOLVANE_CMDLINE>" or "argv",
//                       then one line per argument
//   touch FILE          creates FILE, exit 0
//   sleep SECONDS ...   sleeps (fractions allowed), exit 0
//   started FILE SECONDS  creates FILE (so a test knows it runs), then sleeps, exit 0
//
// FILE is a DOS path, or a host path when it starts with "/" (foreign programs get host paths).
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "dosexec/critical_error.h"
#include "platform/cmdline.h"
#include "platform/dospath.h"
#include "platform/launcher.h"

namespace {

std::string hostPath(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return plat::DosWorld::instance().resolve(name).host.string();
}

}  // namespace

int main(int argc, char** argv) {
    const char* envLine = std::getenv(plat::kCmdLineVar);
    std::string how = envLine ? std::string("env:") + envLine : std::string("argv");
    std::vector<std::string> args = plat::receivedArguments(argc, argv, plat::LineRule::Crt);
    if (args.empty()) return 100;
    const std::string& cmd = args[0];
    auto num = [&](std::size_t i) { return i < args.size() ? std::atoi(args[i].c_str()) : 0; };
    auto file = [&](std::size_t i) { return i < args.size() ? hostPath(args[i]) : std::string(); };

    if (cmd == "exit") return num(1);
    if (cmd == "say") {
        std::cout << (args.size() > 2 ? args[2] : std::string()) << std::endl;
        return num(1);
    }
    if (cmd == "signal") {
        std::signal(num(1), SIG_DFL);
        std::raise(num(1));
        return 101;
    }
    if (cmd == "critical") dosexec::exitWithCriticalError(num(1));
    if (cmd == "stdin") {
        const bool closed = fcntl(0, F_GETFD) == -1;   // before anything takes handle 0
        std::ofstream out(file(1), std::ios::binary);
        if (closed) {
            out << "closed";
            return 0;
        }
        char buf[4096];
        ssize_t n;
        while ((n = read(0, buf, sizeof buf)) > 0) out.write(buf, n);
        return 0;
    }
    if (cmd == "tail") {
        std::ofstream out(file(1), std::ios::binary);
        out << how << "\n";
        for (const auto& a : args) out << a << "\n";
        return 0;
    }
    if (cmd == "touch") {
        std::ofstream out(file(1));
        return 0;
    }
    auto sleepFor = [&](std::size_t i) {
        double s = i < args.size() ? std::atof(args[i].c_str()) : 1.0;
        usleep(useconds_t(s * 1e6));
        return 0;
    };
    if (cmd == "sleep") return sleepFor(1);
    if (cmd == "started") {
        std::ofstream(file(1)).close();
        return sleepFor(2);
    }
    return 102;
}
