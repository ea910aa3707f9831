#pragma once
// A main window on a fresh prefix: a settings file (or none), a few directories and archives on
// drive C:, a drive E: of its own and a drive F: that is not ready (its link points nowhere).
#include <QCoreApplication>
#include <QLocale>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "config/configdialog.h"
#include "config/settingsfile.h"
#include "config/viewersdialog.h"
#include "controls/formbase.h"
#include "core/driveinfo.h"
#include "core/state.h"
#include "mainwin/main_window.h"
#include "controls_by_name.h"
#include "mainwin/startuppicture.h"
#include "platform/dospath.h"
#include "platform/prefix.h"
#include "support/scripted_msgbox.h"
#include "support/session.h"
#include "support/temp_prefix.h"

namespace mainwindowtest {


class Form1Test : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        prefix = std::make_unique<testsupport::TempPrefix>();
        prefix->writeFile("drive_c/windows/tvndexin.pif", "window=none\n");
        for (const char* f : {"drive_c/docs/letter.txt", "drive_c/docs/old.zip",
                              "drive_c/docs/new.zip", "drive_c/docs/sub/deep.txt",
                              "drive_e/work/notes.txt"})
            prefix->writeFile(f, "x");
        namespace fs = std::filesystem;
        fs::create_directory_symlink("../drive_e", plat::dosDevicesDir() / "e:");
        fs::create_directory_symlink(prefix->root() / "unplugged", plat::dosDevicesDir() / "f:");
        core::ResetProgramState();
        boxes = std::make_unique<testsupport::ScriptedMessageBoxes>();
    }

    void TearDown() override {
        f = nullptr;
        testsupport::ResetSession();
        core::SetFreeBytesSource({});
        boxes.reset();
        prefix.reset();
        QLocale::setDefault(QLocale::system());
    }

    void writeSettings(const core::Settings& v) {
        const QByteArray bytes = config::formatSettings(v);
        prefix->writeFile("drive_c/windows/tolvane.ini", bytes.toStdString());
    }

    // Starts the main window with a complete settings file (no questions at start-up).
    void startWithSettings(const core::Settings& v = {}) {
        writeSettings(v);
        start();
    }
    void start() { f = &mainwin::form1(); }

    // The drive as its list shows it, letter only ("c").
    static QString letter(controls::DriveListBox* d) { return d->drive().left(1); }

    std::unique_ptr<testsupport::TempPrefix> prefix;
    std::unique_ptr<testsupport::ScriptedMessageBoxes> boxes;
    mainwin::Form1* f = nullptr;
};

}  // namespace mainwindowtest
