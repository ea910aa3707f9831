#pragma once
// Placing a control of a dialog: its name (the one the program knows it by) and its place in
// pixels inside its parent.
#include <QWidget>
#include <QLatin1String>

namespace filemgr {

template <class T>
T* placed(T* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(QLatin1String(name));
    w->setGeometry(x, y, width, height);
    return w;
}

}  // namespace filemgr
