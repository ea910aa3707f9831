#pragma once
// The viewer table: the eleven fields Text1..Text11 of the viewers dialog "File-viewers"
// (Form35), in the order of the settings file's lines 12..22.
#include <QString>
#include <array>

namespace core {

struct ViewerField {
    const char* label;         // as the dialog shows it
    const char16_t* initial;   // before any settings file is read
    const char16_t* fallback;  // what an empty field receives on "&OK"
    bool isExtension;          // Text9: the self-specified extension (no ">>" button)
};

inline constexpr std::array<ViewerField, 11> kViewerFields = {{
    {"TXT", u"Notepad.exe", u"Notepad.exe", false},                       // Text1, line 12
    {"DOC / DOK", u"Notepad.exe", u"Notepad.exe", false},                 // Text2, line 13
    {"PCX / BMP", u"PBrush.exe", u"PBrush.exe", false},                   // Text3, line 14
    {"GIF / TIF / JPG / IFF...", u"Notepad.exe", u"Notepad.exe", false},  // Text4, line 15
    {"Other files", u"Notepad.exe", u"Notepad.exe", false},               // Text5, line 16
    {"XLS", u"Notepad.exe", u"Notepad.exe", false},                       // Text6, line 17
    {"MOD / S3M", u"Notepad.exe", u"Notepad.exe", false},                 // Text7, line 18
    {"(Self specified)", u"Notepad.exe", u"Notepad.exe", false},          // Text8, line 19
    {"(Self specified)", u"\u00A3$@", u"@\u00A3$", true},                 // Text9, line 20
    {"HLP", u"Winhelp.exe", u"Winhelp.exe", false},                       // Text10, line 21
    {"AVI / WAV / MID", u"Mplayer.exe", u"Mplayer.exe", false},           // Text11, line 22
}};

inline constexpr int kSelfExtensionField = 8;  // index of Text9

}  // namespace core
