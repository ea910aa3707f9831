#pragma once
// A main window on a fresh prefix: DOS jobs run without a window and the first-run questions
// are answered. Each test's windows start anew: the session reset destroys every window built,
// the dialogs before the main window.
#include <QCoreApplication>
#include <memory>

#include <gtest/gtest.h>

#include "controls/formbase.h"
#include "core/state.h"
#include "mainwin/main_window.h"
#include "controls_by_name.h"
#include "platform/msgbox.h"
#include "support/scripted_msgbox.h"
#include "support/session.h"
#include "support/temp_prefix.h"

namespace mainwintest {

class FreshMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        prefix = std::make_unique<testsupport::TempPrefix>();
        prefix->writeFile("drive_c/windows/tvndexin.pif", "window=none\n");
        core::ResetProgramState();
        boxes = std::make_unique<testsupport::ScriptedMessageBoxes>();
        boxes->expect(plat::IDOK);   // "Please configure the program."
        boxes->expect(plat::IDNO);   // open the help file?
        f = &mainwin::form1();
        boxes->clear();
    }
    void TearDown() override {
        f = nullptr;
        testsupport::ResetSession();
        boxes.reset();
        prefix.reset();
    }
    std::unique_ptr<testsupport::TempPrefix> prefix;
    std::unique_ptr<testsupport::ScriptedMessageBoxes> boxes;
    mainwin::Form1* f = nullptr;
};

}  // namespace mainwintest
