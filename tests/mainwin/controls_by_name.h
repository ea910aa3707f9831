#pragma once
// The main window's own controls (the mode options, the file-manager button, the decoration)
// are its private parts; tests reach them by the names they are known by. The panels' controls
// are reached through the panels.
#include <gtest/gtest.h>

#include "controls/controls.h"
#include "mainwin/backup_panel.h"
#include "mainwin/main_window.h"
#include "mainwin/restore_panel.h"

namespace mainwintest {

template <class T>
T* control(const mainwin::Form1* f, const char* name) {
    T* w = f->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

}  // namespace mainwintest

using mainwintest::control;
