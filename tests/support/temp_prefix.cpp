/*
 * Builds a throwaway prefix tree on disk, points the process at it and lets tests reach its files
 * by DOS path or relative to the root. The path helpers resolve through the one shared DosWorld,
 * which is reset after the prefix root changes. The prefix and the environment variables belong to
 * the whole process, so objects that overlap must be destroyed in reverse order of creation.
 */
#include "temp_prefix.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/dospath.h"
#include "platform/prefix.h"

namespace testsupport {

TempPrefix::TempPrefix() {
    // Copied before the root changes, since getenv's pointer may not outlive a change to the
    // environment. The flag tells an empty value from an unset one.
    if (const char* p = std::getenv("TOLVANE_PREFIX")) {
        previousPrefix_ = p;
        hadPrevious_ = true;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "tvnprefix.XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl holds the real path afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    plat::setPrefixRoot(root_);
    std::string err;
    if (!plat::ensurePrefix(&err)) throw std::runtime_error("ensurePrefix: " + err);
    plat::DosWorld::instance().reset();
}

namespace {

void clearFakeArchiverVariables() {
    for (const char* v : {"TVN_FAKE_EXIT", "TVN_FAKE_LOG", "TVN_FAKE_LIST", "TVN_FAKE_SLEEP_MS",
                          "TVN_FAKE_STDIN"})
        unsetenv(v);
}

}  // namespace

TempPrefix::~TempPrefix() {
    clearFakeArchiverVariables();
    std::error_code ec;
    // Make everything writable again so that read-only fixtures can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Setting permissions follows links, so a link from useFakeArchiver would otherwise lead
        // to a change outside the tree.
        if (it->is_symlink(ec)) { it.disable_recursion_pending(); continue; }
        // Deleting an entry needs write access to its directory, not to the file. The bits are
        // added before increment() descends into it.
        if (it->is_directory(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(root_, ec);
    if (hadPrevious_) plat::setPrefixRoot(previousPrefix_);
    else unsetenv("TOLVANE_PREFIX");
    plat::DosWorld::instance().reset();
}

void TempPrefix::writeFile(const std::filesystem::path& relative, const std::string& content) const {
    auto p = root_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

std::filesystem::path TempPrefix::host(const std::string& dosPath) const {
    return plat::DosWorld::instance().resolve(dosPath).host;
}

bool TempPrefix::exists(const std::string& dosPath) const {
    return plat::DosWorld::instance().resolve(dosPath).ok();
}

std::string TempPrefix::readHost(const std::filesystem::path& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TempPrefix::read(const std::string& dosPath) const { return readHost(host(dosPath)); }

void TempPrefix::write(const std::string& dosPath, const std::string& content) const {
    const std::filesystem::path p = host(dosPath);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

void TempPrefix::mkdir(const std::string& dosPath) const {
    std::filesystem::create_directories(host(dosPath));
}

// create_symlink throws when the link exists, so name each program once per prefix.
std::string TempPrefix::useFakeArchiver(std::initializer_list<const char*> programs) const {
    const std::filesystem::path dir = driveC() / "fake";
    std::filesystem::create_directories(dir);
    for (const char* name : programs)
        std::filesystem::create_symlink(plat::binDir() / "tvn_fake_archiver", dir / name);
    setenv("TVN_FAKE_LOG", (root_ / "fake.log").c_str(), 1);
    return "c:\\fake\\";
}

// Gives "" both for an empty tail and when nothing was logged; fakeRan() tells them apart.
std::string TempPrefix::fakeLog() const { return readHost(root_ / "fake.log"); }

bool TempPrefix::fakeRan() const { return std::filesystem::exists(root_ / "fake.log"); }

}  // namespace testsupport
