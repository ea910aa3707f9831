#pragma once
// The language-encoding flag of a finished ZIP archive. Info-ZIP's zip stores a file name as its
// bytes (UTF-8 on this system) without saying so, and every reader elsewhere then shows the
// letters of CP437 instead. PKZIP marks those names as UTF-8 (general purpose bit 11) in the
// local and the central headers; ASCII names stay as they are.
#include <filesystem>
#include <string_view>

namespace dosprogs {

// True for a name that holds a byte above 127 and is valid UTF-8 throughout.
bool isNonAsciiUtf8(std::string_view name);

// Sets (mark) or clears bit 11 of every member whose name isNonAsciiUtf8. Only the two flag
// bytes of those headers are written (the archive's size and every other byte stay), so an
// interruption leaves a readable archive. Returns the number of members changed, -1 (errno set)
// when the archive could not be read or written. A volume of a split set is left as it is (0).
//
// zip itself takes a marked name for another one: it would add a changed file a second time and
// not find a member to delete. So the marks come off while zip works on an archive and go on
// again when it is done (see Utf8MarksOff).
int setUtf8Marks(const std::filesystem::path& archive, bool mark);

// Takes the marks off an existing archive for the time zip works on it and puts them on again
// when it goes, also when the program ends by an interrupt.
class Utf8MarksOff {
public:
    explicit Utf8MarksOff(std::filesystem::path archive);
    ~Utf8MarksOff();
    Utf8MarksOff(const Utf8MarksOff&) = delete;
    Utf8MarksOff& operator=(const Utf8MarksOff&) = delete;

private:
    std::filesystem::path archive_;
    int cleanupId_ = 0;
};

}  // namespace dosprogs
