/*
 * Lists the members of a ZIP archive and opens a picked one in a viewer, or runs it. ViewZipFile
 * runs the listing job and fills Form24 from the list file; Form24 keeps the request and the
 * picked entry; Form36 reads both back, extracts the member and starts a program on the copy. The
 * list file and the view directory are shared places on disk, so the steps that replace or remove
 * them call RefuseIfBusy first. The started program is not waited for, which is why the copy stays
 * until Form24 closes or another view begins.
 */
#include "filemgr/zip_viewer.h"

#include "archtools/memberlist.h"
#include "core/jobs.h"
#include "core/shared.h"
#include "core/state.h"
#include "filemgr/run_file.h"
#include "filemgr/viewers.h"
#include "platform/fileops.h"
#include "platform/msgbox.h"

namespace filemgr {

using controls::setTwipsGeometry;

namespace {

// The constant is UTF-8, where "£" takes two bytes; a Latin-1 conversion would turn it into two
// characters and name another directory.
QString viewDir() { return QString::fromUtf8(core::kViewTempDir); }

// A leading "*" or blank counts as no archive chosen. The empty test stands first because front()
// needs at least one character.
bool nameMissing(const QString& name) {
    return name.isEmpty() || name.front() == QLatin1Char('*') || name.front() == QLatin1Char(' ');
}

}  // namespace

bool ViewZipFile(const ViewZipRequest& request) {
    if (core::RefuseIfBusy()) return false;
    if (nameMissing(request.archiveName)) {
        plat::MsgBox(QStringLiteral("No file selected."), 48);
        return false;
    }
    // A list left by an earlier listing must never stand for this archive's members.
    core::DeleteListFile();
    const core::JobOutcome r =
        core::RunJob(core::viewListingJob(request.archiveDir, request.archiveName, request.listedBy));
    core::JobPresentation how;
    how.table = &core::viewListingTable();
    how.archiveName = request.archiveName;
    how.onFailure = core::OnFailure::MessageOnly;
    const core::Then then = core::PresentOutcome(r, how);
    // This return leaves the result file on disk, in line with deleteResult = false in the job; a
    // listing that goes on removes the file itself in the next step.
    if (!r.done() || then == core::Then::Stop) return false;
    core::DeleteResultFile();

    const std::optional<archtools::MemberList> list = archtools::readMemberList(core::kListFile);
    if (!list) {
        // After the table's message (a damaged or non-ZIP archive) nothing more is said: the
        // archive is there.
        if (r.code == 0) plat::MsgBox(request.archiveName + QStringLiteral(" does not exist."), 48);
        return false;
    }
    controls::instance<Form24>()->fill(request, list->shown);
    return true;
}

// ---- Form24 -----------------------------------------------------------------------------------

Form24::Form24() {
    setCaption(QStringLiteral("View ZIP file"));
    setTwipsSize(5400, 5200);
    QWidget* b = body();
    Label2 = new controls::Label(QString(), b);
    List1 = new archtools::MemberListBox(b);
    Label1 = new controls::Label(QString(), b);
    Command2 = new controls::CommandButton(QStringLiteral("&View file"), b);
    Command1 = new controls::CommandButton(QStringLiteral("&OK"), b);
    Label2->setObjectName(QStringLiteral("Label2"));
    List1->setObjectName(QStringLiteral("List1"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Command2->setObjectName(QStringLiteral("Command2"));
    Command1->setObjectName(QStringLiteral("Command1"));
    setTwipsGeometry(Label2, 240, 120, 4900, 270);
    setTwipsGeometry(List1, 240, 480, 4900, 3600);
    setTwipsGeometry(Label1, 240, 4200, 2000, 270);
    setTwipsGeometry(Command2, 2400, 4560, 1300, 390);
    setTwipsGeometry(Command1, 3840, 4560, 1300, 390);
    Command1->setCancel(true);
    connect(Command2, &QPushButton::clicked, this, &Form24::viewFileClicked);
    connect(Command1, &QPushButton::clicked, this, &Form24::okClicked);
    // A double click takes the same way as the button, busy test included.
    connect(List1, &controls::ListBase::doubleClicked, this, &Form24::viewFileClicked);
    trimSystemMenu();
    centerForm();
}

void Form24::fill(const ViewZipRequest& request, const QStringList& members) {
    // Kept as a copy, because Form36 asks for the directory, name and password later, when the
    // opener's own request may be gone.
    request_ = request;
    List1->setEntries(members);
    Label2->setCaption(core::WithBackslash(request.archiveDir).toUpper() + request.archiveName);
    const int n = List1->listCount();
    Label1->setCaption(n == 1 ? QStringLiteral("1 file") : QString::number(n) + QStringLiteral(" files"));
    showFrom(request.caller);
}

void Form24::viewFileClicked() {
    // Emptying the view directory under a running PKUNZIP would take its output away.
    if (core::RefuseIfBusy()) return;
    // The old pick is cleared first, so that a click with no row to take is recognised below by an
    // empty member_.
    member_.clear();
    memberFile_.clear();
    core::RemoveViewTempDir();
    std::vector<int> rows = List1->selectedRows();
    // With nothing selected, the list's current row is taken instead.
    if (rows.empty() && List1->listIndex() >= 0) rows.push_back(List1->listIndex());
    bool hadExtension = false;
    // Each pass overwrites the pick, so of several selected rows the last one is opened.
    // "docs/readme" picked alone gives the file name "readme."; for an entry without "/"
    // lastIndexOf gives -1 and the whole entry is the name.
    for (int row : rows) {
        member_ = List1->list(row);
        memberFile_ = member_.mid(member_.lastIndexOf(QLatin1Char('/')) + 1);
        hadExtension = hadExtension || HasExtension(memberFile_);
        if (!hadExtension) memberFile_ += QLatin1Char('.');
    }
    // A name ending in "/" is a directory entry of the archive and has no content to show.
    if (member_.isEmpty() || member_.endsWith(QLatin1Char('/'))) {
        plat::MsgBox(QStringLiteral("No files selected."), 64);
        return;
    }
    controls::instance<Form36>()->openFor(this, member_);
}

// The busy test stands before hide, so a refusal leaves the form open and the view directory
// untouched. Closing by reject runs through here as well.
void Form24::okClicked() {
    // The copy may still be written by a running extraction.
    if (core::RefuseIfBusy()) return;
    hide();   // the caller is enabled and focused
    core::RemoveViewTempDir();
}

// ---- Form36 -----------------------------------------------------------------------------------

Form36::Form36() : ProgramChoiceDialog(QStringLiteral("View file")) {
    // A place for a picture beside the first choice; it shows none.
    Image1 = new controls::Picture(body());
    Image1->setObjectName(QStringLiteral("Image1"));
    controls::setTwipsGeometry(Image1, 5400, 1440, 360, 360);
}

// The first choice is captioned with the viewer found for the member, or with kRunFile.
// viewClicked compares the chosen program with that same constant, so the two must stay in step.
void Form36::openFor(Form24* list, const QString& member) {
    list_ = list;
    Label1->setCaption(QStringLiteral("Show ") + member.toLower() + QStringLiteral(" in:"));
    Option3D1->setCaption(ChooseMemberViewer(member, core::settings()));
    openOver(list);
}

void Form36::viewClicked() {
    // list_ is a QPointer and becomes null when the listing form is destroyed.
    if (!list_) return;
    // One job at a time: a second "&View" must not empty the view directory under this one.
    if (core::RefuseIfBusy()) return;
    const ViewZipRequest& req = list_->request();
    // The password is fetched at the click, so the current one counts. An unset function stands
    // for no password; calling it would throw.
    const QString password = req.password ? req.password() : QString();
    // The directory is removed and made anew before each extraction. The file test further down
    // takes a copy it finds as this member's, so an older file of the same name would otherwise be
    // shown after a failed extraction.
    core::RemoveViewTempDir();
    plat::makeDirectory(core::kViewTempDir);
    const core::JobOutcome r =
        core::RunJob(core::viewExtractJob(req.archiveDir, req.archiveName, list_->member(), password));
    if (!r.done()) {
        // A busy refusal leaves the dialog open for another try; a job that could not run for
        // another reason closes it.
        if (r.kind == core::JobOutcome::Kind::Busy) {
            core::ShowJobBusy();
            return;
        }
        core::ErrorBeep();
        plat::MsgBox(QStringLiteral("Cannot find PKUNZIP.EXE!") + core::G().lineBreak +
                         QStringLiteral("Configure program."),
                     64);
        closeAndReset();
        return;
    }
    core::JobPresentation how;
    how.table = &core::viewExtractTable();
    how.archiveName = req.archiveName;
    core::PresentOutcome(r, how);

    // The choice is read while the dialog still holds it, ahead of hide and closeAndReset.
    const bool first = Option3D1->value();
    const QString program = chosenProgram();
    hide();   // "View ZIP file" is enabled and focused
    // For the entry "docs/readme" the copy is "readme." directly in the view directory: the job
    // passes PKUNZIP no switch to recreate stored directories, so only the last part of the entry
    // counts.
    const QString copy = viewDir() + QLatin1Char('\\') + list_->memberFileName();
    // Without the copy there is nothing to show; the extraction's message has said why.
    if (plat::fileExists(copy.toStdString())) {
        // `first` is tested too, so that the same text coming from another choice is started like
        // an ordinary program name.
        if (first && program == QLatin1String(kRunFile)) {
            RunExtractedFile(copy);
        } else if (!core::StartWithoutWaiting(ViewerCommandLine(program, copy),
                                              plat::ShowState::Maximized)) {
            // The hint to configure goes with the first choice alone, because its program comes
            // from the settings.
            plat::MsgBox(QStringLiteral("Can't find ") + program + QStringLiteral(".") +
                             (first ? core::G().lineBreak + QStringLiteral("Configure program.")
                                    : QString()),
                         64);
        }
    }
    // Reached with or without a copy and after a failed start too, so the dialog is reset for the
    // next member.
    closeAndReset();
}

}  // namespace filemgr
