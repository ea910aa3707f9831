#include "temp_prefix.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/dospath.h"
#include "platform/prefix.h"

namespace testsupport {

TempPrefix::TempPrefix() {
    if (const char* p = std::getenv("TOLVANE_PREFIX")) {
        previousPrefix_ = p;
        hadPrevious_ = true;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "tvnprefix.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    plat::setPrefixRoot(root_);
    std::string err;
    if (!plat::ensurePrefix(&err)) throw std::runtime_error("ensurePrefix: " + err);
    plat::DosWorld::instance().reset();
}

TempPrefix::~TempPrefix() {
    std::error_code ec;
    // Make everything writable again so that read-only fixtures can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink(ec)) { it.disable_recursion_pending(); continue; }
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

}  // namespace testsupport
