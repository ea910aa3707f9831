#pragma once
// Places a control of a file-manager dialog: its name (the one to search for) and its place in
// pixels inside its parent.
#include <QLatin1String>
#include <QWidget>

namespace filemgr {

template <class T>
T* placed(T* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(QLatin1String(name));
    w->setGeometry(x, y, width, height);
    return w;
}

}  // namespace filemgr
