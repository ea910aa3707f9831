// The two command-line splitters (the C run-time rule of the DOS programs and TVNDEXIN's own),
// and the quoting that must give an argument back unchanged.
#include "fuzz_support.h"
#include "platform/cmdline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace plat;
    const std::string_view line = fuzz::asText(data, size);
    const std::vector<std::string> crt = splitCrtLine(line);
    (void)splitTvndexinLine(line);
    const std::size_t first = crtFirstArgumentEnd(line);
    FUZZ_CHECK(first <= line.size());
    // Each argument quoted and split again gives itself (a carriage return ends a line, so an
    // argument holding one cannot be given).
    std::string joined;
    std::vector<std::string> expected;
    for (std::string_view arg : fuzz::pieces(line, '\n', 64)) {
        if (arg.find('\r') != std::string_view::npos) continue;
        const std::string q = quoteCrtArgument(arg);
        const std::vector<std::string> back = splitCrtLine(q);
        FUZZ_CHECK(back.size() == 1 && back[0] == arg);
        joined += ' ' + q;
        expected.emplace_back(arg);
        // TVNDEXIN's rule cannot give an empty argument, nor a quoted one ending in a backslash.
        const std::string t = quoteTvndexinArgument(arg);
        if (!arg.empty() && arg.back() != '\\') {
            const std::vector<std::string> tback = splitTvndexinLine(t);
            FUZZ_CHECK(tback.size() == 1 && tback[0] == arg);
        }
    }
    FUZZ_CHECK(splitCrtLine(joined) == expected);
    (void)crt;
    return 0;
}
