/*
 * Takes over the program's message boxes while an object lives: show() records each box, then
 * answers from the queue or, once that is empty, by default or with a test failure.
 */
#include "scripted_msgbox.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace testsupport {

ScriptedMessageBoxes::ScriptedMessageBoxes() { previous_ = plat::setMessageBoxHandler(this); }

ScriptedMessageBoxes::~ScriptedMessageBoxes() { plat::setMessageBoxHandler(previous_); }

QStringList ScriptedMessageBoxes::texts() const {
    QStringList list;
    for (const auto& b : boxes_) list << b.text;
    return list;
}

int ScriptedMessageBoxes::show(const QString& text, int style, const QString& title) {
    boxes_.push_back({text, style, title});
    if (!answers_.empty()) {
        int a = answers_.front();
        answers_.pop_front();
        return a;
    }
    // The low four bits of the style pick the button set; 3 and 4 are those with Yes, so 0x24
    // gives 4 and IDYES.
    int buttons = style & 0x0F;
    int def = (buttons == 3 || buttons == 4) ? plat::IDYES : plat::IDOK;
    if (!allowAll_) {
        ADD_FAILURE() << "unexpected message box: \"" << text.toStdString() << "\" style " << style
                      << " title \"" << title.toStdString() << "\"";
        return plat::escapeAnswer(style);
    }
    return def;
}

}  // namespace testsupport
