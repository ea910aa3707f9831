// The readings of unzip's extraction and test reports and of zipinfo's name list.
#include "dosprogs/toolreports.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dosprogs;
    const std::string_view text = fuzz::asText(data, size);
    // The bound is strict: a report line holds more than the member's name, so a name as long as
    // its line was not cut out.
    for (std::string_view line : fuzz::pieces(text, '\n', 1 << 20))
        if (auto name = finishedMember(line)) FUZZ_CHECK(name->size() < line.size());
    (void)readUnzipReport(text);
    for (const std::string& bad : damagedMembers(std::string(text))) {
        FUZZ_CHECK(!bad.empty());
        // A damaged name must stand in the report letter for letter, not be put together from
        // pieces.
        FUZZ_CHECK(text.find(bad) != std::string_view::npos);
    }
    for (const std::string& n : zipinfoNames(text)) {
        FUZZ_CHECK(!n.empty());
        FUZZ_CHECK(n.find('\n') == std::string::npos);
    }
    return 0;
}
