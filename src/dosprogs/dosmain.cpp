#include "dosmain.h"

#include <cstdio>
#include <iostream>

#include "dosexec/critical_error.h"
#include "platform/dospath.h"
#include "platform/launcher.h"
#include "spawn.h"

namespace dosprogs {

std::string receiveCommandTail(int argc, char** argv) {
    // TVNDEXIN reads the DOS box's text through a pipe (for the job log): a line is shown as
    // soon as it is written, as on the terminal.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string tail = plat::receivedCommandLine(argc, argv);
    dosexec::forgetCriticalErrorChannel();
    installInterruptHandling();
    plat::DosWorld::instance();
    return tail;
}

int dosMain(int argc, char** argv, Runner runner) {
    int code = runner(receiveCommandTail(argc, argv));
    std::cout.flush();
    return code;
}

}  // namespace dosprogs
