// The central-directory header reader, the Zip64 values of its extra field, the extra-field walk
// and the Unicode path field, on a central directory given as it is.
#include "dosprogs/zipfile.h"
#include "dosprogs/zipnames.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dosprogs;
    const std::string_view cd = fuzz::asText(data, size);
    std::size_t at = 0;
    for (int n = 0; n < 10000; ++n) {
        CentralEntry ce;
        const auto next = readCentralHeader(cd, at, &ce);
        if (!next) break;
        FUZZ_CHECK(*next > at);
        FUZZ_CHECK(ce.name.size() + ce.extra.size() + 46 <= cd.size() - at);
        readZip64Values(&ce);
        std::size_t walked = 0;
        forEachExtraBlock(ce.extra, [&](std::uint16_t, std::string_view block) {
            FUZZ_CHECK(block.data() >= ce.extra.data() && block.data() + block.size() <= ce.extra.data() + ce.extra.size());
            walked += 4 + block.size();
        });
        FUZZ_CHECK(walked <= ce.extra.size());
        for (std::uint16_t id : {0x0001, 0x7075, 0x5455, 0x7875, 0x000a})
            if (auto b = extraBlock(ce.extra, id)) FUZZ_CHECK(b->size() <= ce.extra.size() - 4);
        ZipEntry z;
        z.name = ce.name;
        z.flags = ce.flags;
        z.method = ce.method;
        z.versionMadeBy = ce.madeBy;
        z.size = ce.usize;
        z.externalAttributes = ce.externalAttr;
        z.extra = ce.extra;
        (void)restoredName(z);
        (void)isDirectoryEntry(z);
        (void)unzipReadsMethod(z.method);
        if (*next >= cd.size()) break;
        at = *next;
    }
    // The extra-field walk on the whole input as one extra field.
    (void)extraBlock(cd, 0x7075);
    (void)isValidUtf8(cd);
    (void)cp437ToUtf8(cd.substr(0, 512));
    return 0;
}
