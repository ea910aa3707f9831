#include "systemfacts.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "dospath.h"
#include "prefix.h"

namespace plat {

namespace {

std::string lowerCopy(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Words of the "flags" (x86) or "Features" (ARM) line of /proc/cpuinfo, and the CPU family.
struct CpuFacts {
    std::string flags;
    int family = 0;
};

CpuFacts readCpuInfo() {
    CpuFacts facts;
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = trim(line.substr(0, colon));
        std::string value = trim(line.substr(colon + 1));
        if ((key == "flags" || key == "Features") && facts.flags.empty()) facts.flags = " " + value + " ";
        if (key == "cpu family" && facts.family == 0) facts.family = std::atoi(value.c_str());
        if (!facts.flags.empty() && facts.family) break;
    }
    return facts;
}

}  // namespace

std::uint32_t versionWord() {
    // Windows 3.10: major 3 in the low byte, minor 10 in the high byte of the low word.
    // DOS 6.22: major 6 in the high byte, minor 22 in the low byte of the high word.
    constexpr std::uint32_t windows = (10u << 8) | 3u;
    constexpr std::uint32_t dos = (6u << 8) | 22u;
    return (dos << 16) | windows;
}

std::uint32_t winFlags() {
    std::uint32_t flags = WF_PMODE | WF_ENHANCED;
    CpuFacts cpu = readCpuInfo();
    utsname u{};
    ::uname(&u);
    std::string machine = u.machine;
    // A 32-bit x86 of family 3 is a 386; everything later (and every 64-bit processor) counts
    // as a 486 or higher, the highest class the flags know.
    bool is386 = (machine == "i386" || machine == "i486" || machine == "i586" ||
                  machine == "i686") && cpu.family == 3;
    flags |= is386 ? WF_CPU386 : WF_CPU486;
    if (cpu.flags.find(" fpu ") != std::string::npos || cpu.flags.find(" fp ") != std::string::npos ||
        cpu.flags.find(" vfp ") != std::string::npos)
        flags |= WF_80x87;
    return flags;
}

std::int64_t freeMemoryBytes() {
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemAvailable:", 0) == 0) {
            std::istringstream is(line.substr(13));
            std::int64_t kb = 0;
            if (is >> kb) return kb * 1024;
        }
    }
    struct sysinfo si {};
    if (::sysinfo(&si) == 0) return std::int64_t(si.freeram) * si.mem_unit;
    return 0;
}

std::string iniValue(const std::string& hostPath, const std::string& section,
                     const std::string& key, const std::string& def) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return def;
    const std::string wantSection = lowerCopy(trim(section));
    const std::string wantKey = lowerCopy(trim(key));
    bool inSection = false;
    std::string line;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            std::size_t close = t.find(']');
            std::string name = t.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            inSection = lowerCopy(trim(name)) == wantSection;
            continue;
        }
        if (!inSection) continue;
        std::size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        if (lowerCopy(trim(t.substr(0, eq))) == wantKey) return trim(t.substr(eq + 1));
    }
    return def;
}

std::string privateProfileString(const std::string& section, const std::string& key,
                                 const std::string& def, const std::string& fileName) {
    fs::path host;
    if (fileName.find_first_of("\\:") != std::string::npos) {
        Resolved r = DosWorld::instance().resolve(fileName);
        if (!r.ok()) return def;
        host = r.host;
    } else if (!fileName.empty() && fileName[0] == '/') {
        host = fileName;
    } else {
        // A bare name lies in the Windows directory; its case does not matter.
        Resolved r = DosWorld::instance().resolve(dosJoin(windowsDirectoryDos(), fileName));
        if (!r.ok()) return def;
        host = r.host;
    }
    return iniValue(host.string(), section, key, def);
}

}  // namespace plat
