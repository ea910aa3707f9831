// The ZIP end record, the Zip64 locator and end record, and the central directory as the
// stand-ins read them from a whole file (readZipEnd, readZipFacts), with the names each entry
// is restored under.
#include "dosprogs/zipfile.h"
#include "dosprogs/zipnames.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dosprogs;
    fuzz::MemFile file(data, size);
    const ZipEnd end = readZipEnd(file.fd());
    if (end.found) {
        FUZZ_CHECK(end.endOffset + 22 <= size);
        FUZZ_CHECK(end.comment.size() <= end.commentLength);
        FUZZ_CHECK(!end.zip64 || end.centralEnd < size);
    }
    const ZipFacts facts = readZipFacts(file.path());
    FUZZ_CHECK(facts.hasEndRecord == end.found);
    FUZZ_CHECK(facts.entries.size() <= size / 46 + 1);
    for (const ZipEntry& e : facts.entries) {
        (void)restoredName(e);
        (void)unicodePathOf(e);
        (void)isDirectoryEntry(e);
        (void)isDosLikeHost(e);
        (void)unzipOemName(e.name);
    }
    (void)facts.anyEncrypted();
    return 0;
}
