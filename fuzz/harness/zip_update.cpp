// PKZIP's update path on an old archive: the end records and central directory it builds the
// new archive from, and the local headers of the members it copies over byte for byte. What it
// writes must read back.
#include <fcntl.h>
#include <sys/stat.h>

#include "dosprogs/zipdirectory.h"
#include "dosprogs/zipwriter.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dosprogs;
    const auto& dir = fuzz::scratchDir();
    const auto archive = dir / "old.zip";
    const auto file = dir / "a.txt";
    static const bool made = [&] {
        fuzz::writeFile(file, "the new a.txt\n");
        fuzz::writeFile(dir / "new.txt", "a file the archive does not hold\n");
        return true;
    }();
    (void)made;
    fuzz::writeFile(archive, fuzz::asText(data, size));

    OldArchive old;
    std::string why;
    const bool readable = readOldArchive(archive, &old, &why);
    if (readable) {
        for (const CentralEntry& e : old.entries) FUZZ_CHECK(e.offset < old.cdStart);
        FUZZ_CHECK(old.cdStart <= size);
    } else {
        FUZZ_CHECK(!why.empty());
    }

    ZipWriteRequest req;
    req.archive = archive;
    req.workDir = dir;
    req.level = 1;
    req.threads = 1;
    for (const char* name : {"a.txt", "new.txt"}) {
        ZipSource s;
        s.host = (dir / name).string();
        s.stored = name;
        struct stat st {};
        ::stat(s.host.c_str(), &st);
        s.size = st.st_size;
        s.mtime = st.st_mtime;
        s.atime = st.st_atime;
        s.mode = st.st_mode & 07777;
        req.sources.push_back(s);
    }
    const ZipWriteResult r = writeZip(req, [](const std::string&) {});
    FUZZ_CHECK(readable || r.status != ZipWriteStatus::Done);
    if (r.status == ZipWriteStatus::Done) {
        OldArchive now;
        std::string nowWhy;
        FUZZ_CHECK(readOldArchive(archive, &now, &nowWhy));
        std::size_t fresh = 0;
        for (const char* name : {"a.txt", "new.txt"}) {
            bool there = false;
            for (const CentralEntry& e : old.entries) there = there || e.name == name;
            if (!there) ++fresh;
        }
        FUZZ_CHECK(now.entries.size() == old.entries.size() + fresh);
        // Every member's local header and data lie in front of the central directory.
        for (const CentralEntry& e : now.entries) {
            FUZZ_CHECK(e.offset <= now.cdStart && now.cdStart - e.offset >= 30);
            FUZZ_CHECK(e.csize <= now.cdStart - e.offset - 30);
        }
        FUZZ_CHECK(now.comment == old.comment);
    }
    return 0;
}
