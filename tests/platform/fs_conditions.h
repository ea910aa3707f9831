#pragma once
// File-system conditions the tests of the walks and the attributes need: directories a user
// cannot read although the tests run as root, a read-only file system holding a file, and a
// file system without user extended attributes.
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testsupport {

// While it lives, this thread reads and writes as the permission bits say, also as root: the
// capabilities that override them leave its effective set and come back afterwards.
class WithoutFileCapabilities {
public:
    WithoutFileCapabilities() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) |
                                  (1u << CAP_FOWNER));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutFileCapabilities() {
        if (lowered_) ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutFileCapabilities(const WithoutFileCapabilities&) = delete;
    WithoutFileCapabilities& operator=(const WithoutFileCapabilities&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool lowered_ = false;
};

// A small file system of `type` ("tmpfs", "ramfs") mounted on `dir` (needs root), detached
// when it goes; readOnly() turns it read-only with what it holds.
class ScratchMount {
public:
    ScratchMount(const std::filesystem::path& dir, const char* type) : dir_(dir) {
        std::filesystem::create_directories(dir);
        mounted_ = ::mount(type, dir.c_str(), type, 0, type == std::string("tmpfs") ? "size=1m" : "") == 0;
    }
    ~ScratchMount() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    bool ok() const { return mounted_; }
    bool readOnly() {
        return mounted_ && ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
};

}  // namespace testsupport
