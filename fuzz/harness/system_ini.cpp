// "System.ini" and the other profile files of the Windows directory: sections and keys in any
// case. The input's first line names the section, its second the key, the rest is the file.
#include "fuzz_support.h"
#include "platform/systemfacts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> parts = fuzz::pieces(fuzz::asText(data, size), '\n', 3);
    const std::string_view body = parts.size() == 3 ? parts[2] : fuzz::asText(data, size);
    fuzz::MemFile file(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    (void)plat::iniValue(file.path(), "boot.description", "display.drv", "unknown");
    (void)plat::iniValue(file.path(), "386Enh", "device", "");
    if (parts.size() == 3) {
        const std::string v = plat::iniValue(file.path(), std::string(parts[0]), std::string(parts[1]), "\x01");
        FUZZ_CHECK(v == "\x01" || v.find('\n') == std::string::npos);
    }
    return 0;
}
