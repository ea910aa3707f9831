/*
 * Judges from a file's first bytes whether it can run here, then starts it or says why not.
 * RunExtractedFile resolves the DOS path to a host path, lets ClassifyProgram read that file, sets
 * the execute bit and passes DosBoxCommandLine's text to the job starter. The host path serves
 * only the classification and the permission change; the command line is built from the DOS path.
 */
#include "filemgr/run_file.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "controls/hostnames.h"
#include "core/jobs.h"
#include "filemgr/viewers.h"
#include "platform/dospath.h"
#include "platform/launcher.h"
#include "platform/msgbox.h"
#include "platform/prefix.h"

namespace filemgr {

ProgramKind ClassifyProgram(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    char head[4] = {};
    in.read(head, sizeof head);
    // A file that is missing or empty gives n = 0 and falls through to NotAProgram; two bytes are
    // enough for "MZ" or "#!".
    const std::streamsize n = in.gcount();
    if (n >= 2 && (std::memcmp(head, "MZ", 2) == 0 || std::memcmp(head, "ZM", 2) == 0))
        return ProgramKind::DosOrWindows;
    if (n >= 2 && head[0] == '#' && head[1] == '!') return ProgramKind::Native;
    // The literal is split because "\x7FE" would be read as one longer hex escape.
    if (n == 4 && std::memcmp(head, "\x7F" "ELF", 4) == 0) return ProgramKind::Native;
    return ProgramKind::NotAProgram;
}

QString DosBoxCommandLine(const QString& dosPath, bool terminal) {
    const QString program = ProgramCommandLine(dosPath);
    if (!terminal) return program;
    return QStringLiteral("xterm -T \"MS-DOS Prompt\" -e ") + program;
}

namespace {

bool pifOpensTerminal() {
    const plat::PifSettings pif = plat::readPif((plat::windowsDirHost() / "tvndexin.pif").string());
    return pif.window != plat::PifSettings::Window::None && plat::findProgram("xterm").has_value();
}

}  // namespace

void RunExtractedFile(const QString& dosPath) {
    const plat::Resolved r = plat::DosWorld::instance().resolve(controls::nameBytes(dosPath));
    // Without a backslash lastIndexOf gives -1, so the whole path is the name.
    const QString name = dosPath.mid(dosPath.lastIndexOf(QLatin1Char('\\')) + 1);
    const ProgramKind kind = r.ok() ? ClassifyProgram(r.host.string()) : ProgramKind::NotAProgram;
    if (kind == ProgramKind::DosOrWindows) {
        plat::MsgBox(name + QStringLiteral(" is a DOS or Windows program. It cannot run on this system."),
                     48);
        return;
    }
    if (kind == ProgramKind::NotAProgram) {
        plat::MsgBox(name + QStringLiteral(" is not a program."), 48);
        return;
    }
    struct stat st;
    // The other mode bits are kept, and the bit has to be set before the start below.
    if (::stat(r.host.c_str(), &st) == 0) ::chmod(r.host.c_str(), st.st_mode | S_IXUSR);
    if (!core::StartWithoutWaiting(DosBoxCommandLine(dosPath, pifOpensTerminal()),
                                   plat::ShowState::Maximized))
        plat::MsgBox(QStringLiteral("Can't find ") + QString::fromLatin1(kRunFile) +
                         QStringLiteral("."), 64);
}

}  // namespace filemgr
