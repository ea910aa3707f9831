#pragma once
// Writing a whole buffer to a file descriptor.
#include <sys/types.h>

#include <cstddef>

namespace plat {

// Writes all of buf to fd (a file, a pipe, the DOS box), going on after a signal. False (errno
// set) when a write failed or wrote nothing.
bool writeAll(int fd, const char* buf, std::size_t len);
// The same at `offset` of a file (pwrite), the file's position unmoved.
bool pwriteAll(int fd, const char* buf, std::size_t len, off_t offset);

}  // namespace plat
