#pragma once
// Writing a whole file so that a failure never leaves it truncated: the bytes go into a new
// file beside the target, which is flushed to disk and then renamed over the target. On any
// failure (disk full, file too large, no such directory, the target is a directory) the old
// file is left exactly as it was and the temporary file is removed.
#include <QByteArray>
#include <QString>
#include <filesystem>

namespace core {

// A target that is a symbolic link is replaced where the link points, the link stays.
// A new file gets mode 0666 less the umask; an existing file keeps its mode.
bool writeFileAtomically(const std::filesystem::path& target, const QByteArray& bytes,
                         QString* error = nullptr);   // *error: the reason, e.g. "No space left on device"

}  // namespace core
