// PKZIPFIX's salvage scan: the search for local headers in a damaged file and where a
// self-extractor's program ends (the archive's start as the end record and the lowest member say).
#include <fcntl.h>
#include <unistd.h>

#include "dosprogs/zipfix.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dosprogs;
    fuzz::MemFile file(data, size);
    if (const auto start = archiveStart(file.path())) FUZZ_CHECK(*start <= size);
    const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    // Every member kept has at least its 30-byte local header in the file.
    FUZZ_CHECK(salvageableMembers(fd, size) * 30 <= size);
    ::close(fd);
    return 0;
}
