#pragma once
// System facts of the emulated platform: Windows 3.10 on DOS 6.22, with the processor, the
// coprocessor and free memory taken from the real machine.
#include <cstdint>
#include <string>

namespace plat {

// GetVersion: low word = Windows (major in the low byte, minor in the high byte),
// high word = DOS (major in the high byte, minor in the low byte).
std::uint32_t versionWord();

// GetWinFlags bits.
inline constexpr std::uint32_t WF_PMODE = 0x0001;
inline constexpr std::uint32_t WF_CPU286 = 0x0002;
inline constexpr std::uint32_t WF_CPU386 = 0x0004;
inline constexpr std::uint32_t WF_CPU486 = 0x0008;
inline constexpr std::uint32_t WF_STANDARD = 0x0010;
inline constexpr std::uint32_t WF_ENHANCED = 0x0020;
inline constexpr std::uint32_t WF_80x87 = 0x0400;
std::uint32_t winFlags();

// Available memory in bytes (the kernel's MemAvailable).
std::int64_t freeMemoryBytes();

// GetPrivateProfileString on a file of the Windows directory (e.g. "System.ini"): sections and
// keys are case-insensitive; missing → `def`.
std::string privateProfileString(const std::string& section, const std::string& key,
                                 const std::string& def, const std::string& fileName);

// Reads a whole INI file given by host path.
std::string iniValue(const std::string& hostPath, const std::string& section,
                     const std::string& key, const std::string& def);

}  // namespace plat
