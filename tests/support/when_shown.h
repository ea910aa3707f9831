#pragma once
// Reaching a window the code under test shows: the one of class T on the screen now, or, for a
// modal window that waits in its own loop, acting on it from inside that loop once it shows.
#include <QApplication>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

namespace testsupport {

template <class T>
T* shownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// Runs `act` on the window of class T as soon as the event loop runs (the modal one has
// started by then); fails the test when no such window is shown.
template <class T>
void whenShown(std::function<void(T*)> act) {
    QTimer::singleShot(0, [act] {
        if (T* d = shownWindow<T>()) return act(d);
        ADD_FAILURE() << "the window was not shown";
    });
}

}  // namespace testsupport
