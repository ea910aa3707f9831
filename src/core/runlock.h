#pragma once
// Unattended runs beside a window: a run of tolvane --backup or --restore does not take the
// prefix (a window left open must not stop the nightly backup). It uses a result file and a list
// file of its own, named for the run, and locks the archive it works on; a Tolvane window's
// backup takes the same lock, so two jobs never work on one archive at once.
//
// The lock is an flock on <prefix>/locks/<hash of the archive's host path>.lock (released by
// the system however the holder ends); the file holds the archive's DOS path for the curious.
#include <QString>

namespace core {

// Gives this run its own result and list files: "c:\tvn-<pid>.res" and "c:\tvn-<pid>.tmp".
void UseOwnRunFiles();

class ArchiveLock {
public:
    enum class State { Held, TakenByAnother, Failed };
    // Tries once, never waits. `archiveDos` as the job names it ("d:\backup\evening.zip").
    explicit ArchiveLock(const QString& archiveDos);
    ~ArchiveLock();
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;
    State state() const { return state_; }

private:
    int fd_ = -1;
    State state_ = State::Failed;
};

// Our own words for a job refused because another one works on its archive.
QString ArchiveInUseText(const QString& archiveDos);

// Takes the lock on `archiveDos` for a job; when another job holds it, says so (style 48) and
// gives false. A lock that cannot be made at all does not stop the job.
bool LockArchiveOrSaySo(ArchiveLock& lock, const QString& archiveDos);

}  // namespace core
