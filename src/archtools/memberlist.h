#pragma once
// The member list PKUNZIP writes with "-@c:\tvn.tmp", and the selection list "c:\tvn2.tmp"
// that PKUNZIP ("@c:\tvn2.tmp") and PKZIP ("-d ... @c:\tvn2.tmp") read back.
//
// Member names are kept as the raw bytes of their line: a name goes back into "c:\tvn2.tmp"
// exactly as it was listed, whatever its encoding. Lines are read whole (a comma, a blank or a
// quote is part of the name).
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/state.h"

namespace archtools {

inline constexpr const char* kMemberListFile = core::kListFile;
inline constexpr const char* kSelectionListFile = core::kListFile2;

struct MemberList {
    std::vector<std::string> raw;   // one entry per line, without its line end
    QStringList shown;              // the same entries as the list box shows them
};

// Splits listing text into lines. A line ends at LF or CR LF (a lone CR stays in the name). The
// end-of-file test comes after each line, so any text holds at least one (possibly empty) line;
// empty text gives nothing. A last line without line end counts.
std::optional<std::vector<std::string>> splitListingLines(std::string_view text);

// Reads a listing file (a DOS path). Nothing when the file is missing, unreadable or empty
// (no line can be read).
std::optional<MemberList> readMemberList(std::string_view dosPath);

// How a raw member name is shown: UTF-8 when it is valid, else Latin-1 byte for byte.
QString displayName(const std::string& raw);

// Creates `dosPath` anew and writes the given entries of `list`, one per line with CR LF.
// Returns false when the file cannot be written.
bool writeSelectionList(std::string_view dosPath, const std::vector<std::string>& raw,
                        const std::vector<int>& rows);

}  // namespace archtools
