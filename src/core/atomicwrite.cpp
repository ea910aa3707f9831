/*
 * Builds the new content in a temporary file, then puts it in place with one rename, so a reader
 * opening the target finds the old bytes or the new ones, not a mixture. Once mkstemp has
 * succeeded, a failing step unlinks that file before it reports the error.
 */
#include "core/atomicwrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/writeall.h"

namespace core {

namespace fs = std::filesystem;

namespace {

bool fail(QString* error, int err) {
    if (error) *error = QString::fromLocal8Bit(std::strerror(err));
    return false;
}


mode_t newFileMode() {
    // POSIX offers no plain query for the umask, so it is set to 0 and put back at once; a mask of
    // 022 gives 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool writeFileAtomically(const fs::path& targetIn, const QByteArray& bytes, QString* error) {
    fs::path target = targetIn;
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        fs::path real = fs::weakly_canonical(target, ec);
        if (!ec) target = real;
    }
    struct stat st;
    mode_t mode = newFileMode();
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(error, EISDIR);
        mode = st.st_mode & 07777;
    }

    std::string tmpl = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return fail(error, errno);
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        return fail(error, err);
    };
    if (::fchmod(fd, mode) != 0) return abandon(errno);
    if (!plat::writeAll(fd, bytes.constData(), std::size_t(bytes.size()))) return abandon(errno);
    // EINVAL and EROFS mean that this kind of file cannot be synced, not that bytes were lost.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return abandon(errno);
    if (::close(fd) != 0) {
        // Saved first, because unlink may overwrite errno.
        int err = errno;
        ::unlink(tmpl.c_str());
        return fail(error, err);
    }
    if (::rename(tmpl.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        return fail(error, err);
    }
    return true;
}

}  // namespace core
