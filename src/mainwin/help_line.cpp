// The help line: the mouse over a control shows that control's text at the bottom of the
// window; over a panel's frame or a background panel it clears the line; drive lists, the
// "Restore:" frame, the archiver options and the labels leave it as it is.
#include <QEvent>
#include <QMouseEvent>

#include "mainwin/backup_panel.h"
#include "mainwin/main_window.h"
#include "mainwin/restore_panel.h"

namespace mainwin {

bool Form1::helpTextFor(QWidget* w, QString* text) const {
    // The control the widget belongs to (a list's viewport, a drive list's popup...).
    while (w && w != this && !w->property(kControlProperty).toBool()) w = w->parentWidget();
    if (!w || w == this) return false;
    const auto e = helpTexts_.constFind(w);
    if (e == helpTexts_.cend() || !e->text) return false;
    const bool multiple = backup_->Check3D12->value() == 1;
    *text = QString::fromUtf8(multiple && e->whenMultiple ? e->whenMultiple : e->text);
    return true;
}

void Form1::mouseOver(QWidget* w) {
    QString text;
    if (helpTextFor(w, &text) && hl->caption() != text) hl->setCaption(text);
}

void Form1::installHelpLine() {
    // The table, keyed by the controls themselves: the top of the window, then each panel's.
    helpTexts_.insert(Option3D4, {"Backup files"});
    helpTexts_.insert(Option3D5, {"Restore files from archive"});
    helpTexts_.insert(Command9, {"Start Tolvane file manager"});
    helpTexts_.insert(hl, {" Hey! This is the help bar!!! To disable goto configuration"});
    for (const auto& [control, help] : backup_->helpTexts()) helpTexts_.insert(control, help);
    for (RestorePanel* r : {zip_, arj_, lha_})
        for (const auto& [control, help] : r->helpTexts()) helpTexts_.insert(control, help);

    for (QWidget* w : body()->findChildren<QWidget*>()) {
        w->installEventFilter(this);
        // Frames and background panels report the mouse moving over them, so that leaving a
        // control for the space around it clears the line.
        if (qobject_cast<controls::Frame3D*>(w) || qobject_cast<controls::Panel3D*>(w))
            w->setMouseTracking(true);
    }
}

bool Form1::eventFilter(QObject* watched, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && e->type() == QEvent::Enter) mouseOver(w);
    if (w && e->type() == QEvent::MouseMove) {
        // A move over a control without mouse tracking reaches the frame around it: the text
        // is the one of the control under the mouse.
        QWidget* under = w->childAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        mouseOver(under ? under : w);
    }
    return Form::eventFilter(watched, e);
}

}  // namespace mainwin
