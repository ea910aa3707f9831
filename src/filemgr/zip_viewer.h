#pragma once
// Viewing or running a file from a ZIP archive: "View ZIP file" (Form24) lists the members
// PKUNZIP wrote into "c:\tvn.tmp"; "View file" (Form36) extracts the picked member into the
// view directory "c:\tvntmp£#" and starts its viewer (or the program itself, "Run file") on
// the copy. The copy stays while "View ZIP file" is open; "&OK" removes the directory.
#include <QPointer>
#include <functional>

#include "archtools/memberlistbox.h"
#include "controls/controls.h"
#include "filemgr/program_choice.h"
#include "core/zipjobs.h"

namespace filemgr {

// What the opener hands to the listing step.
struct ViewZipRequest {
    controls::Form* caller = nullptr;      // re-enabled when "View ZIP file" closes
    int viewCaller = 0;                    // 0 the main window, 1 the file manager
    QString archiveDir;
    QString archiveName;
    core::ListedBy listedBy = core::ListedBy::MainWindow;
    std::function<QString()> password;     // the active panel's password, asked at "&View"
};

// The listing step: busy test, PKUNZIP lists the archive into "c:\tvn.tmp" (an older list
// deleted first), the members go into "View ZIP file", which is shown from the caller. False
// when it was not shown.
bool ViewZipFile(const ViewZipRequest& request);

class Form24 : public controls::Form {
    Q_OBJECT
public:
    Form24();

    archtools::MemberListBox* List1;
    controls::Label* Label1;             // "1 file" / "<n> files"
    controls::Label* Label2;             // archive directory (upper case) + name
    controls::CommandButton* Command2;   // "&View file"
    controls::CommandButton* Command1;   // "&OK"

    void viewFileClicked();   // "&View file": prepares and opens "View file"
    void okClicked();         // "&OK" and the window frame
    void reject() override { okClicked(); }

    // Filled by the listing step.
    void fill(const ViewZipRequest& request, const QStringList& members);
    const ViewZipRequest& request() const { return request_; }
    QString member() const { return member_; }
    QString memberFileName() const { return memberFile_; }

private:
    ViewZipRequest request_;
    QString member_;       // the entry as listed
    QString memberFile_;   // the part after its last "/", with "." when it has no extension
};

class Form36 : public ProgramChoiceDialog {
    Q_OBJECT
public:
    Form36();
    controls::Picture* Image1;

    void openFor(Form24* list, const QString& member);
    void viewClicked() override;   // extract, then view or run

private:
    QPointer<Form24> list_;
};

}  // namespace filemgr
