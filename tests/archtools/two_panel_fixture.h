#pragma once
// "ZIP => EXE" and "Zelkora" in a temporary prefix: the dialog opened over a stand-in main
// window, a file picked in a list as a user clicks it, the dialog gone at the end.
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

#include "archtools/archive_repair.h"
#include "archtools/self_extract.h"
#include "fixture.h"

// Message texts in failures as text, not as arrays of UTF-16 units.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace archtest {

class TwoPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefix = std::make_unique<ArchPrefix>();
        main = std::make_unique<QWidget>();
        main->show();
    }
    void TearDown() override {
        delete zip2exe.data();
        delete zipfix.data();
        main.reset();
        prefix.reset();
    }

    template <class Dialog>
    Dialog* open(QPointer<Dialog>& slot, const QString& sourceDir, const QString& destDir) {
        slot = new Dialog();
        slot->openOver(main.get());
        slot->Dir1->setPath(sourceDir);
        slot->Dir2->setPath(destDir);
        return slot.data();
    }
    archtools::Zip2exe* openZip2exe(const QString& src = "c:\\", const QString& dst = "c:\\") {
        return open(zip2exe, src, dst);
    }
    archtools::Zipfix* openZipfix(const QString& src = "c:\\", const QString& dst = "c:\\") {
        return open(zipfix, src, dst);
    }

    // Clicks `name` in a file list; false when the list does not show it.
    static bool pick(controls::FileListBox* list, const QString& name) {
        list->refresh();
        for (int i = 0; i < list->listCount(); ++i)
            if (list->list(i) == name) {
                clickRow(list, i);
                return true;
            }
        return false;
    }

    std::unique_ptr<ArchPrefix> prefix;
    std::unique_ptr<QWidget> main;
    QPointer<archtools::Zip2exe> zip2exe;
    QPointer<archtools::Zipfix> zipfix;
};

}  // namespace archtest
