#pragma once
// The per-user prefix: the DOS world of drives, the Windows directory and the program
// directory, all kept under one Linux directory.
//
//   <prefix>/dosdevices/a: -> ../drive_a      removable disk stand-ins (empty directories)
//   <prefix>/dosdevices/b: -> ../drive_b
//   <prefix>/dosdevices/c: -> ../drive_c      drive C:
//   <prefix>/dosdevices/d: -> $HOME           the user's home
//   <prefix>/dosdevices/z: -> /               the whole Linux file system
//   <prefix>/drive_c/windows/                 Windows directory (tolvane.ini, System.ini, tvndexin.pif)
//   <prefix>/drive_c/tolvane/                 program directory (tvndexin.exe, help, .rpf, .sav)
//   <prefix>/drive_c/pkzip.exe ...            the stand-in DOS programs
//   <prefix>/drive_c/windows/notepad.exe ...  the stand-in Windows programs
//   <prefix>/tolvane.lock                     held (flock) by the Tolvane that uses the prefix
//   <prefix>/layout-complete                  written last by the first complete layout
//
// The prefix is $TOLVANE_PREFIX, else $XDG_DATA_HOME/tolvane, else ~/.local/share/tolvane.
#include <filesystem>
#include <string>

namespace plat {

namespace fs = std::filesystem;

// The prefix directory (not created).
fs::path prefixRoot();

// Overrides the prefix for this process (tests); also exported as TOLVANE_PREFIX so that
// programs started from here see the same prefix.
void setPrefixRoot(const fs::path& root);

// Directory holding the built executables (tolvane, tvndexin, pkzip, ...): $TOLVANE_BINDIR,
// else the build's bin directory compiled in.
fs::path binDir();
// Directory holding the shipped data files (help, .rpf copies): $TOLVANE_DATADIR, else the
// source tree's data directory compiled in.
fs::path dataDir();

// Creates the prefix (mode 0700) or repairs missing pieces. Idempotent; never replaces a link
// or a file the user changed. Drive C: is always put back; drives A:, B:, D: and Z: only until
// a layout has been completed (marked by layoutMarker(), written last), so a first start that
// failed half-way is completed by the next one and a drive removed later stays removed.
// Returns false with a readable message on failure.
bool ensurePrefix(std::string* error = nullptr);

// One Tolvane per prefix: two would share the result file and the list files of drive C:.
// lockPrefix() takes an exclusive flock on prefixLockFile() (creating the prefix directory if
// needed) and keeps it for the rest of the process; the kernel releases it however the process
// ends, so a crash never leaves it behind. Calling it again in the same process gives Held.
enum class PrefixLock { Held, TakenByAnother, Failed };
PrefixLock lockPrefix(std::string* error = nullptr);

fs::path dosDevicesDir();        // <prefix>/dosdevices
fs::path prefixLockFile();       // <prefix>/tolvane.lock
fs::path layoutMarker();         // <prefix>/layout-complete
fs::path windowsDirHost();       // <prefix>/drive_c/windows
fs::path programDirHost();       // <prefix>/drive_c/tolvane

// DOS names of the two directories, without the trailing backslash: "c:\windows", "c:\tolvane".
std::string windowsDirectoryDos();
std::string programDirectoryDos();

}  // namespace plat
