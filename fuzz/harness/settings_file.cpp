// The settings file "tolvane.ini": what it reads must write out and read back the same.
#include "config/settingsfile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<core::Settings> v = config::parseSettings(bytes);
    if (!v) return 0;
    const QByteArray again = config::formatSettings(*v);
    const std::optional<core::Settings> w = config::parseSettings(again);
    FUZZ_CHECK(w.has_value());
    FUZZ_CHECK(config::formatSettings(*w) == again);
    return 0;
}
