// The PIF text of TVNDEXIN ("window=...", "close=...", comments), read from a file.
#include "fuzz_support.h"
#include "platform/launcher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::MemFile file(data, size);
    (void)plat::readPif(file.path());
    return 0;
}
