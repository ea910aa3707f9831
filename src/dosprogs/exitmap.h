#pragma once
// Exit-code tables: what the real tool's result means, and the DOS program's errorlevel for it.
#include <string>
#include <vector>

namespace dosprogs {

struct CodeRow {
    int from;          // the real tool's exit code range [from, to]
    int to;
    int dosCode;       // the DOS program's errorlevel
    const char* meaning;
};

// The DOS code of the first row whose range holds `toolCode`, else `otherwise`.
inline int mapExitCode(const std::vector<CodeRow>& table, int toolCode, int otherwise) {
    for (const auto& r : table)
        if (toolCode >= r.from && toolCode <= r.to) return r.dosCode;
    return otherwise;
}

inline const char* exitMeaning(const std::vector<CodeRow>& table, int toolCode) {
    for (const auto& r : table)
        if (toolCode >= r.from && toolCode <= r.to) return r.meaning;
    return "";
}

// How a stand-in ends when Ctrl-C arrives: with an errorlevel (PKZIP's 255) or by the signal
// itself (then TVNDEXIN writes 256). Default: by the signal.
void setInterruptExitCode(int code);   // -1 = die of the signal

}  // namespace dosprogs
