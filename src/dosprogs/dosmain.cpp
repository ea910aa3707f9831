#include "dosmain.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <new>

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
    int code;
    try {
        code = runner(receiveCommandTail(argc, argv));
    } catch (const std::bad_alloc&) {
        std::cout << "\nNot enough memory; the program stopped.\n";
        code = kInternalErrorCode;
    } catch (const std::exception& e) {
        std::cout << "\nThe program stopped on an internal error (" << e.what() << ").\n";
        code = kInternalErrorCode;
    } catch (...) {
        std::cout << "\nThe program stopped on an internal error.\n";
        code = kInternalErrorCode;
    }
    std::cout.flush();
    return code;
}

}  // namespace dosprogs
