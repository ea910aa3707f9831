// The UTF-8 mark writer on an archive in memory: it reads the end record and the central
// directory, then writes the two flag bytes of the local and central headers it finds. It never
// changes the size of the archive, and marks put on come off again.
#include <sys/stat.h>

#include "dosprogs/utf8flag.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dosprogs;
    fuzz::MemFile file(data, size);
    const int on = setUtf8Marks(file.path(), true);
    const int off = setUtf8Marks(file.path(), false);
    struct stat st {};
    FUZZ_CHECK(::fstat(file.fd(), &st) == 0 && std::size_t(st.st_size) == size);
    FUZZ_CHECK(on < 0 || off >= 0);
    (void)isNonAsciiUtf8(fuzz::asText(data, size));
    return 0;
}
