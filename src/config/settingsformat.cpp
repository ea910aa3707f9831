// The settings file's text: parsing and formatting, without any file access.
#include "core/freeformat.h"
#include "config/settings.h"

namespace config {

namespace {

// The text lines 2..8 in file order.
std::array<QString SettingsValues::*, 7> directoryLines() {
    return {&SettingsValues::pkzipDir,    &SettingsValues::pkunzipDir, &SettingsValues::pkzipfixDir,
            &SettingsValues::zip2exeDir,  &SettingsValues::lhaDir,     &SettingsValues::arjDir,
            &SettingsValues::zipCommentDir};
}

std::array<int SettingsValues::*, 3> numberLines() {
    return {&SettingsValues::compression, &SettingsValues::fullScreen, &SettingsValues::helpLine};
}

}  // namespace

// Position alone gives a field its meaning, so the reads must follow the order in which
// formatSettings writes. The first read that yields nothing ends the parse with nullopt and the
// partly filled v is dropped; there are no partial results. Input after the editor is not looked
// at.
std::optional<SettingsValues> parseSettings(const QByteArray& bytes) {
    core::FreeFormatReader in(bytes);
    SettingsValues v;
    auto title = in.nextText();
    if (!title) return std::nullopt;
    v.title = *title;
    for (auto field : directoryLines()) {
        auto t = in.nextText();
        if (!t) return std::nullopt;
        v.*field = *t;
    }
    for (auto field : numberLines()) {
        auto n = in.nextInteger();
        if (!n) return std::nullopt;
        v.*field = *n;
    }
    for (auto& viewer : v.viewers) {
        auto t = in.nextText();
        if (!t) return std::nullopt;
        viewer = *t;
    }
    auto editor = in.nextText();
    if (!editor) return std::nullopt;
    v.editor = *editor;
    return v;
}

QByteArray formatSettings(const SettingsValues& v) {
    // Each field ends with CR LF, the last one included.
    static const QByteArray crlf("\r\n");
    QByteArray out;
    out += core::freeFormatText(v.title) + crlf;
    for (auto field : directoryLines()) out += core::freeFormatText(v.*field) + crlf;
    for (auto field : numberLines()) out += core::freeFormatNumber(v.*field) + crlf;
    for (const auto& viewer : v.viewers) out += core::freeFormatText(viewer) + crlf;
    out += core::freeFormatText(v.editor) + crlf;
    return out;
}

}  // namespace config
