// A stand-in PKZIP for the backup job's tests: it writes the command tail it was handed (and,
// when it has one, its standard input) to the file $TVN_STUB_LOG and ends with the exit code
// $TVN_STUB_EXIT.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/launcher.h"

int main(int argc, char** argv) {
    const std::string tail = plat::receivedCommandLine(argc, argv);
    if (const char* log = std::getenv("TVN_STUB_LOG")) {
        std::ofstream out(log, std::ios::binary);
        out << tail << '\n';
        if (std::getenv("TVN_STUB_STDIN"))
            out << std::string(std::istreambuf_iterator<char>(std::cin), {});
    }
    const char* code = std::getenv("TVN_STUB_EXIT");
    return code ? std::atoi(code) : 0;
}
