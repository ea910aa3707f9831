// The command tails of the stand-in programs (PKZIP, PKUNZIP, ARJ, LHA, ZIP2EXE and PKZIPFIX's
// reading of its archive), on a small prefix where some archive names exist. A password that
// reaches the real tool never holds a double quote or a line end.
#include "dosprogs/arj.h"
#include "dosprogs/lha.h"
#include "dosprogs/pkunzip.h"
#include "dosprogs/pkzip.h"
#include "dosprogs/zipfix.h"
#include "fuzz_support.h"
#include "platform/dospath.h"
#include "platform/prefix.h"

namespace {

void makePrefix() {
    namespace fs = std::filesystem;
    const fs::path root = fuzz::scratchDir() / "prefix";
    std::error_code ec;
    fs::create_directories(root / "dosdevices", ec);
    fs::create_directories(root / "drive_c" / "my dir" / "sub", ec);
    fuzz::writeFile(root / "drive_c" / "my dir" / "a b.zip", "");
    fuzz::writeFile(root / "drive_c" / "a.arj", "");
    fuzz::writeFile(root / "drive_c" / "x.lzh", "");
    fs::create_symlink("../drive_c", root / "dosdevices" / "c:", ec);
    plat::setPrefixRoot(root);
}

void checkPassword(const std::optional<std::string>& password, const std::string& error) {
    if (!error.empty() || !password) return;
    FUZZ_CHECK(password->find('"') == std::string::npos);
    FUZZ_CHECK(password->find_first_of("\r\n") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dosprogs;
    static const bool made = (makePrefix(), true);
    (void)made;
    plat::DosWorld::instance().reset();
    const std::string_view tail = fuzz::asText(data, size);
    const PkzipRequest zip = parsePkzip(tail);
    checkPassword(zip.password, zip.error);
    if (zip.error.empty()) (void)zipOptionsFor(zip);
    const PkunzipRequest unzip = parsePkunzip(tail);
    checkPassword(unzip.password, unzip.error);
    const ExtractRequest arj = parseArj(tail);
    checkPassword(arj.password, arj.error);
    const ExtractRequest lha = parseLha(tail);
    checkPassword(lha.password, lha.error);
    (void)parseZip2exe(tail);
    return 0;
}
