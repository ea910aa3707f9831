// PKUNZIP's own extraction engine on a hostile archive: its directory reading, every member's
// local header, inflate and ZIP 2.0 decryption. Whatever the input, each member ends with one
// outcome, a good one stands in the staging directory with the size its directory entry gives
// (up to the 4 GiB wrap), and nothing else is left there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "dosprogs/zipextract.h"
#include "dosprogs/zipfile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dosprogs;
    namespace fs = std::filesystem;
    fuzz::MemFile file(data, size);
    std::vector<CentralEntry> central;
    if (!readExtractDirectory(file.fd(), &central)) return 0;
    std::vector<ExtractMember> members;
    for (std::size_t i = 0; i < central.size() && members.size() < 64; ++i)
        if (engineReads(central[i].method, central[i].flags, true) && central[i].usize < (64u << 20))
            members.push_back(extractMemberOf(central[i], 0, stagedName(i)));
    const fs::path stage = fuzz::scratchDir() / "stage";
    std::error_code ec;
    fs::remove_all(stage, ec);
    fs::create_directory(stage, ec);
    const int dir = ::open(stage.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FUZZ_CHECK(dir >= 0);
    std::vector<int> seen(members.size(), 0);
    std::size_t good = 0;
    extractMembers(file.fd(), dir, members, "pw", 2, [&](std::size_t i, const ExtractOutcome& o) {
        FUZZ_CHECK(i < members.size());
        ++seen[i];
        if (o.status != Extracted::Good) return;
        ++good;
        struct stat st {};
        FUZZ_CHECK(::fstatat(dir, o.staged.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0);
        if (!S_ISLNK(st.st_mode)) FUZZ_CHECK(std::uint32_t(st.st_size) == std::uint32_t(members[i].usize));
    });
    ::close(dir);
    for (int n : seen) FUZZ_CHECK(n == 1);
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(stage, ec))
        if (!e.is_directory(ec)) ++files;
    FUZZ_CHECK(files == good);
    return 0;
}
