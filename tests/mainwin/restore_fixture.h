#pragma once
// A main window on a fresh prefix for the restore panels' tests: DOS jobs run without a window,
// the first-run questions are answered, every restore dialog starts anew. The fake archiver
// of tests/support (c:\fake\pkunzip.exe, arj.exe, lha.exe) records its command tail and ends
// as the test says; the real stand-ins are c:\pkunzip.exe, c:\arj.exe and c:\lha.exe.
#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "archtools/partial_restore.h"
#include "archtools/delete_members.h"
#include "controls/formbase.h"
#include "core/jobs.h"
#include "core/state.h"
#include "mainwin/backup_advanced.h"
#include "mainwin/main_window.h"
#include "mainwin/restore_arj_advanced.h"
#include "mainwin/password_dialog.h"
#include "mainwin/restore_zip_advanced.h"
#include "mainwin/restore_zip_sort.h"
#include "platform/dospath.h"
#include "platform/msgbox.h"
#include "platform/prefix.h"
#include "window_fixture.h"

namespace restoretest {

namespace fs = std::filesystem;

inline int& beepCount() {
    static int n = 0;
    return n;
}

class RestoreWindow : public mainwintest::FreshMainWindow {
protected:
    void SetUp() override {
        FreshMainWindow::SetUp();
        beepCount() = 0;
        previousBeep_ = core::SetErrorBeepHandler([] { ++beepCount(); });
        unsetenv("TVN_FAKE_EXIT");
        setenv("TVN_FAKE_LOG", (prefix->root() / "fake.log").c_str(), 1);
    }


    void TearDown() override {
        core::SetErrorBeepHandler(previousBeep_);
        FreshMainWindow::TearDown();   // the prefix clears the TVN_FAKE_* variables
    }
    // ---- files (DOS paths, the shared prefix's helpers) -------------------------------------
    fs::path host(const std::string& dosPath) const { return prefix->host(dosPath); }
    void write(const std::string& dosPath, const std::string& content) const {
        prefix->write(dosPath, content);
    }
    static std::string read(const fs::path& p) { return testsupport::TempPrefix::readHost(p); }
    std::string read(const std::string& dosPath) const { return prefix->read(dosPath); }
    bool exists(const std::string& dosPath) const { return prefix->exists(dosPath); }
    void mkdir(const std::string& dosPath) const { prefix->mkdir(dosPath); }

    // ---- the fake archiver that ends with a chosen code ----------------------------------------
    void useFake() {
        const QString dir = QString::fromStdString(prefix->useFakeArchiver({"pkunzip", "arj", "lha"}));
        core::G().settings.pkunzipDir = core::G().settings.arjDir = core::G().settings.lhaDir = dir;
    }
    // A number, "ctrl-c" or "critical" (see tests/support/fake_archiver.cpp).
    static void fakeEnds(const std::string& how) { setenv("TVN_FAKE_EXIT", how.c_str(), 1); }
    std::string fakeLog() const { return prefix->fakeLog(); }
    bool fakeRan() const { return prefix->fakeRan(); }
    void forgetFakeLog() const { fs::remove(prefix->root() / "fake.log"); }

    // ---- the panels -------------------------------------------------------------------------
    void openZip(const QString& src, const QString& archive, const QString& dest) {
        f->menuRestore(1);
        ASSERT_TRUE(f->panelShown(mainwin::Panel::Zip));
        ASSERT_TRUE(f->restorePanel(mainwin::Panel::Zip)->source.dir->setPath(src)) << src.toStdString();
        ASSERT_TRUE(f->restorePanel(mainwin::Panel::Zip)->destination.dir->setPath(dest)) << dest.toStdString();
        f->restorePanel(mainwin::Panel::Zip)->nameField->setText(archive);
    }
    void openArj(const QString& src, const QString& archive, const QString& dest) {
        f->menuRestore(3);
        ASSERT_TRUE(f->panelShown(mainwin::Panel::Arj));
        ASSERT_TRUE(f->restorePanel(mainwin::Panel::Arj)->source.dir->setPath(src)) << src.toStdString();
        ASSERT_TRUE(f->restorePanel(mainwin::Panel::Arj)->destination.dir->setPath(dest)) << dest.toStdString();
        f->restorePanel(mainwin::Panel::Arj)->nameField->setText(archive);
    }
    void openLha(const QString& src, const QString& archive, const QString& dest) {
        f->menuRestore(2);
        ASSERT_TRUE(f->panelShown(mainwin::Panel::Lha));
        ASSERT_TRUE(f->restorePanel(mainwin::Panel::Lha)->source.dir->setPath(src)) << src.toStdString();
        ASSERT_TRUE(f->restorePanel(mainwin::Panel::Lha)->destination.dir->setPath(dest)) << dest.toStdString();
        f->restorePanel(mainwin::Panel::Lha)->nameField->setText(archive);
    }

    static bool listed(controls::FileListBox* l, const QString& name) {
        for (int i = 0; i < l->listCount(); ++i)
            if (l->list(i) == name) return true;
        return false;
    }

    // The password of the ZIP restores / of the ARJ restores, as the user types it.
    static void setZipPassword(const QString& p) { controls::instance<mainwin::Form9>()->Text1->setText(p); }
    static QString zipPassword() { return controls::instance<mainwin::Form9>()->Text1->text(); }
    static void setArjPassword(const QString& p) { controls::instance<mainwin::Form11>()->Text1->setText(p); }

private:
    core::BeepHandler previousBeep_ = nullptr;
};

}  // namespace restoretest
