#include "dosmain.h"

#include <iostream>

#include "dosexec/critical_error.h"
#include "platform/dospath.h"
#include "platform/launcher.h"
#include "spawn.h"

namespace dosprogs {

int dosMain(int argc, char** argv, Runner runner) {
    std::string tail = plat::receivedCommandLine(argc, argv);
    dosexec::forgetCriticalErrorChannel();
    installInterruptHandling();
    plat::DosWorld::instance();
    int code = runner(tail);
    std::cout.flush();
    return code;
}

}  // namespace dosprogs
