// The settings file's text: parsing and formatting, without any file access.
#include "core/freeformat.h"
#include "config/settingsfile.h"

namespace config {

namespace {

// The text lines 2..8 in file order.
std::array<QString core::Settings::*, 7> directoryLines() {
    return {&core::Settings::pkzipDir,    &core::Settings::pkunzipDir, &core::Settings::pkzipfixDir,
            &core::Settings::zip2exeDir,  &core::Settings::lhaDir,     &core::Settings::arjDir,
            &core::Settings::zipCommentDir};
}

std::array<int core::Settings::*, 3> numberLines() {
    return {&core::Settings::compression, &core::Settings::fullScreen, &core::Settings::helpLine};
}

}  // namespace

std::optional<core::Settings> parseSettings(const QByteArray& bytes) {
    core::FreeFormatReader in(bytes);
    core::Settings v;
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
    // The array's size sets how many values are taken here; a different count would shift the
    // editor setting that follows.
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

// Must mirror the order in parseSettings: 1 + 7 + 3 + 11 + 1 = 23 lines.
QByteArray formatSettings(const core::Settings& v) {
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
