/*
 * Keeps jobs that run side by side apart, through file names made from the process id and a lock
 * file for each archive. ArchiveLock reduces the archive's path to one identity, hashes that into
 * a file name and holds the lock as long as its descriptor is open. UseOwnRunFiles changes
 * program-wide state, so it must come before the run's first job.
 */
#include "core/runlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "core/state.h"
#include "platform/dospath.h"
#include "platform/msgbox.h"
#include "platform/prefix.h"

namespace core {

namespace fs = std::filesystem;

void UseOwnRunFiles() {
    const QString tag = QStringLiteral("c:\\tvn-") + QString::number(::getpid());
    G().resultFile = tag + QStringLiteral(".res");
    G().backupListFile = tag + QStringLiteral(".tmp");
}

namespace {

// The archive as one name for every way of writing it: its host path, the directory made
// canonical (links and "..") where it exists, the name in lower case.
std::string archiveIdentity(const QString& archiveDos) {
    // Without a host path the DOS text itself serves as the identity.
    plat::Resolved r = plat::DosWorld::instance().resolve(archiveDos.toStdString());
    fs::path p = r.host.empty() ? fs::path(archiveDos.toStdString()) : r.host;
    std::error_code ec;
    fs::path dir = fs::weakly_canonical(p.parent_path(), ec);
    // DOS names match without regard to case: "BACKUP.ZIP" and "backup.zip" are one archive.
    return ((ec ? p.parent_path() : dir) / QString::fromStdString(p.filename().string()).toLower().toStdString())
        .string();
}

std::string lockName(const std::string& identity) {
    std::uint64_t h = 1469598103934665603ull;   // FNV-1a
    for (unsigned char c : identity) h = (h ^ c) * 1099511628211ull;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%016llx.lock", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace

ArchiveLock::ArchiveLock(const QString& archiveDos) {
    const fs::path dir = plat::prefixRoot() / "locks";
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string identity = archiveIdentity(archiveDos);
    // O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold the lock
    // beyond this object's life.
    fd_ = ::open((dir / lockName(identity)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close, which may change it.
        state_ = errno == EWOULDBLOCK ? State::TakenByAnother : State::Failed;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    state_ = State::Held;
    const std::string text = identity + "\n";
    // The text is replaced only once the lock is held, so a refused run leaves the holder's entry
    // alone. A failed write does not matter to the lock.
    if (::ftruncate(fd_, 0) == 0) {
        ssize_t ignored = ::write(fd_, text.data(), text.size());
        (void)ignored;
    }
}

ArchiveLock::~ArchiveLock() {
    // Closing releases the lock. The file stays, since deleting it could let two runs lock
    // different files of one name.
    if (fd_ >= 0) ::close(fd_);
}

QString ArchiveInUseText(const QString& archiveDos) {
    return QStringLiteral("%1 is in use by another backup or restore (a Tolvane window or "
                          "tolvane --backup/--restore).")
               .arg(archiveDos) +
           G().lineBreak + QStringLiteral("Nothing was done; try again when it has finished.");
}

bool LockArchiveOrSaySo(ArchiveLock& lock, const QString& archiveDos) {
    if (lock.state() != ArchiveLock::State::TakenByAnother) return true;
    plat::MsgBox(ArchiveInUseText(archiveDos), 48);
    return false;
}

}  // namespace core
