#pragma once
// A fresh prefix, a fresh program-wide state, scripted message boxes and the settings commits
// counted as the main window follows them; the session ends with every window discarded.
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>

#include "config/configdialog.h"
#include "config/settingsfile.h"
#include "config/viewersdialog.h"
#include "core/state.h"
#include "platform/prefix.h"
#include "support/scripted_msgbox.h"
#include "support/session.h"
#include "support/temp_prefix.h"

class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override {
        core::ResetProgramState();
        core::InitStartupState();
        QObject::connect(&core::settingsNotifier(), &core::SettingsNotifier::settingsChanged,
                         &follower, [this](const core::Settings& now) {
                             if (now.helpLine == 1) ++shown;
                             else ++hidden;
                             compressionSelected = core::session().compression;
                         });
    }
    void TearDown() override { testsupport::ResetSession(); }

    std::filesystem::path iniPath() const { return plat::windowsDirHost() / "tolvane.ini"; }
    std::filesystem::path pifPath() const { return plat::windowsDirHost() / "tvndexin.pif"; }

    static std::string readFile(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Replaces whatever is there (the prefix may hold a link to a shipped file).
    static void putFile(const std::filesystem::path& p, const std::string& content) {
        std::filesystem::remove(p);
        std::ofstream(p, std::ios::binary) << content;
    }

    testsupport::TempPrefix prefix;
    testsupport::ScriptedMessageBoxes boxes;
    QObject follower;   // what the main window does on settingsChanged, counted
    int shown = 0;
    int hidden = 0;
    int compressionSelected = -99;
};
