#pragma once
// PKZIP "-&": an archive that does not fit on the target drive is written as a volume set in
// Info-ZIP's split format (name.z01, name.z02, ..., name.zip, the last holding the central
// directory), every volume as large as the free space on the first disk.
//
// zip makes the whole set in a staging directory (the "-b" drive, else $TMPDIR); the volumes
// then go to the target directory one by one. Before each further volume the user is asked on
// the terminal to insert the next disk. When nobody can answer (no terminal, the terminal
// belongs to another job, end of input, no answer in time) the next volume goes into the same
// directory; if it does not fit there, the set ends with "disk full" and the volumes of this
// run that lie in that directory are removed again (a set without its last volume is of no use).
// An existing file of a volume's name is never replaced.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dosprogs {

// The volumes of a set whose last volume is `last` (name.zip), in the order they were written:
// name.z01 ... name.zNN (as many as exist), then name.zip itself.
std::vector<std::filesystem::path> splitVolumes(const std::filesystem::path& last);

// The bytes free for us on the file system that holds `dir`; -1 when that cannot be told.
std::int64_t freeBytesAt(const std::filesystem::path& dir);

// Space an archive of these input files can take at most: stored data plus headers.
std::int64_t archiveSizeBound(const std::vector<std::int64_t>& fileSizes,
                              const std::vector<std::size_t>& nameLengths);

// Joins the volume set whose last volume is `last` into the one archive `out` (zip -s 0). False
// when a volume is missing or unreadable; never waits for an answer.
bool joinVolumeSet(const std::filesystem::path& last, const std::filesystem::path& out);

enum class DiskAnswer { Ready, Quit, NobodyThere };

// Asks on /dev/tty for disk `number` ("Insert disk 2 and press Enter"). NobodyThere without a
// terminal, for a terminal of which we are not in the foreground, at end of input and after
// `timeoutSeconds` without an answer. Ctrl-C ends the program as usual.
DiskAnswer askForDisk(int number, int timeoutSeconds);

// Asks `question` on /dev/tty ("... and press Enter (Q and Enter to stop): " is added), with
// askForDisk's rules.
DiskAnswer askOnTerminal(const std::string& question, int timeoutSeconds);

// PKUNZIP on a volume set whose last volume `last` lies on a removable disk (the disks as the
// backup wrote them): the volumes are gathered disk by disk into `intoDir`, the last one first.
// A volume lying beside the last one is taken without a question; for any other the user is
// asked ("Insert disk N of the backup into drive A: and press Enter") and the disk is checked
// to hold that volume of that backup (each member that begins on it has its header where the
// directory on the last disk says). `driveName` names the drive in the question ("A:").
enum class GatherResult { Done, NobodyThere, Quit, WriteError };
GatherResult gatherVolumeSet(const std::filesystem::path& last, int disks, const std::string& driveName,
                             const std::filesystem::path& intoDir, std::string* message);

enum class PlaceResult { Done, DiskFull, Exists, WriteError, Quit };

// Copies (or moves, on the same file system) the staged volumes into `targetDir`, asking for a
// new disk before every volume after the first. `message` tells what went wrong.
PlaceResult placeVolumes(const std::vector<std::filesystem::path>& staged,
                         const std::filesystem::path& targetDir, std::string* message);

}  // namespace dosprogs
