/*
 * Thin wrappers over Qt's menu calls, in which the bar or menu passed in owns whatever is added to
 * it.
 */
#include "menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace controls {

QMenu* addMenu(QMenuBar* bar, const QString& caption) { return bar->addMenu(caption); }

QMenu* addSubmenu(QMenu* menu, const QString& caption) { return menu->addMenu(caption); }

QAction* addEntry(QMenu* menu, const QString& caption, const QKeySequence& shortcut) {
    // Returns before the shortcut is looked at, so a separator never gets one.
    if (caption == QLatin1String("-")) return menu->addSeparator();
    QAction* a = menu->addAction(caption);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    return a;
}

}  // namespace controls
