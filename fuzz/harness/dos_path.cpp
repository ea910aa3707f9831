// The DOS path parser and the DOS world's reading of paths: absolute paths with "." and "..",
// resolving on a small prefix (names in another case, a missing drive, a dangling one, a chain
// of links), changing directories, and the stand-ins' DOS names to host paths.
#include <sys/stat.h>
#include <unistd.h>

#include "dosprogs/dospaths.h"
#include "fuzz_support.h"
#include "platform/dospath.h"
#include "platform/prefix.h"

namespace {

// The filesystem calls report into ec, which nobody reads: a link or directory that is already
// there makes its call do nothing, and the tree is used as it stands.
void makePrefix() {
    namespace fs = std::filesystem;
    const fs::path root = fuzz::scratchDir() / "prefix";
    std::error_code ec;
    fs::create_directories(root / "dosdevices", ec);
    fs::create_directories(root / "drive_c" / "Windows" / "System", ec);
    fs::create_directories(root / "drive_c" / "DOS dir" / "sub", ec);
    fs::create_directories(root / "drive_a", ec);
    fuzz::writeFile(root / "drive_c" / "README", "r");
    fuzz::writeFile(root / "drive_c" / "Windows" / "System.ini", "[boot]\r\n");
    // A link target is read from the directory of the link, so "../drive_c" in dosdevices means
    // prefix/drive_c.
    fs::create_symlink("../drive_c", root / "dosdevices" / "c:", ec);
    fs::create_symlink("../drive_a", root / "dosdevices" / "A:", ec);
    fs::create_symlink("../nowhere", root / "dosdevices" / "e:", ec);
    // The two links name each other, so following either never reaches a file; resolving must give
    // up by itself or the run hangs.
    fs::create_symlink("loop2", root / "drive_c" / "loop1", ec);
    fs::create_symlink("loop1", root / "drive_c" / "loop2", ec);
    fs::create_symlink("Windows", root / "drive_c" / "win", ec);
    plat::setPrefixRoot(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The comma turns the void call into a bool, and the static runs it once per process, on the
    // first input.
    static const bool made = (makePrefix(), true);
    (void)made;
    const std::string_view text = fuzz::asText(data, size);
    const std::vector<std::string_view> parts = fuzz::pieces(text, '\n', 3);
    const std::string_view path = parts[0];
    const plat::DosPath p = plat::parseDosPath(path);
    FUZZ_CHECK(p.drive == 0 || (p.drive >= 'a' && p.drive <= 'z'));
    for (const auto& c : p.components) FUZZ_CHECK(!c.empty());
    plat::DosWorld& world = plat::DosWorld::instance();
    // The world is one shared object: without the reset, a directory change from one input would
    // alter the result of the next.
    world.reset();
    if (parts.size() > 1) {
        (void)world.changeDirectory(parts[1]);
        (void)world.currentDirectory();
    }
    const std::string abs = world.absolute(path);
    FUZZ_CHECK(abs.size() >= 3 && abs[1] == ':' && abs[2] == '\\');
    // An absolute path is a fixed point: "." and ".." are gone after one pass, so a second changes
    // nothing.
    FUZZ_CHECK(world.absolute(abs) == abs);
    const plat::Resolved r = world.resolve(path);
    if (r.ok()) (void)world.toDos(r.host);
    (void)plat::dosJoin(path, parts.size() > 2 ? parts[2] : std::string_view("x"));
    (void)dosprogs::toHost(path);
    (void)dosprogs::splitSpec(path);
    (void)dosprogs::listFileName(path);
    world.reset();
    return 0;
}
