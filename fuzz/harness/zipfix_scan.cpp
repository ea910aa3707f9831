// PKZIPFIX's salvage scan: the search for local headers in a damaged file and where a
// self-extractor's program ends (the archive's start as the end record and the lowest member say).
#include "dosprogs/zipfix.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dosprogs;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (const auto start = archiveStart(bytes)) FUZZ_CHECK(*start <= size);
    fuzz::MemFile file(data, size);
    const bool found = hasLocalHeader(file.path());
    FUZZ_CHECK(found == (bytes.find(std::string("PK\x03\x04", 4)) != std::string::npos));
    return 0;
}
