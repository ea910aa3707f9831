#pragma once
// Menu entries with the captions and shortcut keys the windows give them.
#include <QKeySequence>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;

namespace controls {

// A menu of the menu bar ("&File").
QMenu* addMenu(QMenuBar* bar, const QString& caption);
// A submenu ("&Restore              ").
QMenu* addSubmenu(QMenu* menu, const QString& caption);
// An entry; the caption is kept exactly (blanks included), "&" marks the Alt letter, the
// shortcut runs the entry from anywhere in the window. A caption "-" gives a separator (and
// the returned action is the separator).
QAction* addEntry(QMenu* menu, const QString& caption, const QKeySequence& shortcut = {});

}  // namespace controls
