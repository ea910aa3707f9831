/*
 * Takes a restore from its banner to a usable archive and destination. Each check prints its own
 * message and hands back an exit code from the StandIn descriptor; an empty optional from a refuse
 * function means the run can go on, while findArchive returns the path and passes its code through
 * a pointer. A write-protected destination leaves another way: endWriteProtected does not return,
 * so callers get no code for it.
 */
#include "standin.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "arcextract.h"
#include "dosargs.h"
#include "dosexec/critical_error.h"
#include "dospaths.h"
#include "exitmap.h"
#include "platform/dospath.h"

namespace dosprogs {

void announce(const StandIn& s) {
    setInterruptExitCode(s.interruptCode);
    std::cout << s.banner << "\n";
}

std::optional<int> refuseRequest(const StandIn& s, const std::string& error,
                                 const std::optional<std::string>& password) {
    if (!error.empty()) {
        std::cout << error << "\n";
        return s.badCommand;
    }
    // The parser applies the password rule to what it takes from the line; a password that
    // reaches the runner another way is held to it here.
    if (password && !password->empty()) {
        if (auto why = passwordRefusal(*password, *password)) {
            std::cout << *why << "\n";
            return s.badCommand;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> findArchive(const StandIn& s, const std::string& dosName, int* code) {
    HostPath arch = toHost(dosName);
    std::error_code ec;
    // A directory counts as missing here, so a folder BACKUP does not hide the archive beside it.
    // With ".zip" as the extension, "BACKUP" is tried again as "BACKUP.zip", but "BACKUP.1" has an
    // extension and is looked up only as it stands.
    if ((!arch.exists() || fs::is_directory(arch.path, ec)) && fs::path(dosName).extension().empty()) {
        HostPath withExt = toHost(dosName + s.archiveExtension);
        if (withExt.exists()) arch = withExt;
    }
    if (!arch.exists() || !fs::is_regular_file(arch.path, ec)) {
        std::cout << s.notFoundWords << dosName << "\n";
        *code = s.notFound;
        return std::nullopt;
    }
    return arch.path;
}

Destination destinationOf(const std::string& dosName) {
    Destination d;
    d.path = dosName.empty() ? plat::DosWorld::instance().currentHostDirectory() : toHost(dosName).path;
    d.text = dosName.empty() ? d.path.string() : dosName;
    return d;
}

void endWriteProtected(const std::string& text, int err) {
    std::cout << "Can't write to " << text << ": " << std::strerror(err) << "\n";
    dosexec::exitWithCriticalError(kWriteProtected);
}

std::optional<int> refuseDestination(const StandIn& s, const Destination& dest) {
    int why = prepareDestination(dest.path);
    if (why == 0) return std::nullopt;
    // Must come before the message below: this call prints its own words and ends the program, so
    // the codes that follow are for other errors only.
    if (isWriteProtectError(why)) endWriteProtected(dest.text, why);
    std::cout << s.destinationWords << dest.text << ": " << std::strerror(why) << "\n";
    return why == ENOSPC ? s.destinationFull : s.destinationFailed;
}

int stagingRefused(const StandIn& s, const Destination& dest, int err) {
    if (isWriteProtectError(err)) endWriteProtected(dest.text, err);
    std::cout << "Can't write to " << dest.text << ": " << std::strerror(err) << "\n";
    return err == ENOSPC ? s.destinationFull : s.stagingFailed;
}

}  // namespace dosprogs
