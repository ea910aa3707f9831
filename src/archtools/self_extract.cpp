/*
 * Drives ZIP2EXE in both directions from one dialog: the option buttons set the mode, and toZip()
 * then decides captions, file pattern, extension and job. A click in the source list proposes a
 * destination name. runClicked() has readyToRun() check the names and ask about overwriting, runs
 * the job and then renames the result, since ZIP2EXE names its output after the source. The names
 * are read before the job starts, and the rename works with those copies.
 */
#include "archtools/self_extract.h"

#include "core/zipjobs.h"
#include "platform/msgbox.h"

namespace archtools {

Zip2exe::Zip2exe() : TwoPanelForm(QStringLiteral("ZIP => EXE"), QStringLiteral("&Make EXE")) {
    Option3D1 = new controls::Option3D(QStringLiteral("&ZIP => EXE"), body());
    controls::setTwipsGeometry(Option3D1, 120, 5280, 1800, 315);
    Option3D2 = new controls::Option3D(QStringLiteral("&EXE => ZIP"), body());
    controls::setTwipsGeometry(Option3D2, 2040, 5280, 1800, 315);
    connect(Option3D1, &controls::Option3D::clicked, this, &Zip2exe::modeClicked);
    connect(Option3D2, &controls::Option3D::clicked, this, &Zip2exe::modeClicked);
    connect(Command1, &QPushButton::clicked, this, &Zip2exe::runClicked);
    // The base constructor sets no captions for the frames and Label1 and no pattern for File1, so
    // modeClicked() is called once by hand to fill them for the starting mode.
    Option3D1->setValue(true);
    modeClicked();
}

QString Zip2exe::extension() const {
    return toZip() ? QStringLiteral(".zip") : QStringLiteral(".exe");
}

void Zip2exe::modeClicked() {
    const bool z = toZip();
    setCaption(z ? QStringLiteral("EXE => ZIP") : QStringLiteral("ZIP => EXE"));
    Command1->setCaption(z ? QStringLiteral("&Make ZIP") : QStringLiteral("&Make EXE"));
    Frame3D1->setCaption(z ? QStringLiteral("Source file (EXE):") : QStringLiteral("Source file (ZIP):"));
    Frame3D2->setCaption(z ? QStringLiteral("Destination file (ZIP):")
                           : QStringLiteral("Destination file (EXE):"));
    const QString pattern = z ? QStringLiteral("*.exe") : QStringLiteral("*.zip");
    File1->setPattern(pattern);
    Label1->setCaption(pattern);
}

// Both patterns end in a three-letter extension, so four characters come off: while archives are
// being converted, GAMES.ZIP puts GAMES.exe into Text2. Label2 keeps the full name, which
// sourceName() later hands to the job.
void Zip2exe::sourceClicked(const QString& name) {
    Label2->setCaption(name);
    Text2->setText(name.left(name.size() - 4) + extension());
}

QString Zip2exe::deleteFailedText(const QString& dir, const QString& name) const {
    return dir + name + QStringLiteral("could not be removed.");
}

bool Zip2exe::readyToRun() {
    const QString target = Text2->text();
    if (target.isEmpty()) {
        refuseName(QStringLiteral("Destination file not choosen."), 48);
        return false;
    }
    // Twelve characters are the longest DOS name: eight, the dot and three.
    if (target.right(4).toLower() != extension() || target.size() > 12) {
        refuseName(QStringLiteral("Illegal filename."), 64);
        return false;
    }
    bool asked = false;
    if (!confirmSelectedOverwrite(&asked)) return false;
    const QString source = sourceName();
    if (source.isEmpty() || source.startsWith(QLatin1Char('*'))) {
        plat::MsgBox(QStringLiteral("No file selected."), 48);
        return false;
    }
    // ZIP2EXE writes "<base><ext>" and replaces a file of that name: ask before that happens,
    // unless the question was about that file already.
    const QString output = source.left(source.size() - 4) + extension();
    if (!(asked && output == target) && destinationHas(output) &&
        plat::MsgBox(QStringLiteral("Overwrite ") + output, 17) == plat::IDCANCEL)
        return false;
    return true;
}

void Zip2exe::runClicked() {
    if (core::RefuseIfBusy()) return;
    if (!readyToRun()) return;
    const QString target = Text2->text();
    // False when the name was typed instead of picked in the list; the rename then refuses an
    // existing target, and the result stays under the name ZIP2EXE gave it.
    const bool replace = File2->fileName() == target;   // agreed to in readyToRun
    const QString source = sourceName();
    const QString output = source.left(source.size() - 4) + extension();

    // Taken before the run: if ZIP2EXE writes nothing, an older file of the output's name still
    // has this stamp afterwards, so it is not mistaken for a result and renamed.
    const std::optional<FileStamp> before = stampOf(destinationDir(), output);
    const core::JobOutcome r =
        core::RunJob(core::zip2exeJob(toZip(), Dir1->path(), source, Dir2->path()));
    core::JobPresentation how;
    how.table = &core::zip2exeTable();
    if (!r.done()) {
        core::PresentOutcome(r, how);
        return;
    }
    // This run's output gets the name in Text2 whatever the code; a file of that name the run
    // did not write is left as it was.
    const std::optional<FileStamp> after = stampOf(destinationDir(), output);
    if (output != target && after && after != before)
        renameInDirectory(destinationDir(), output, target, replace);
    refreshLists();
    core::PresentOutcome(r, how);
    refreshLists();
}

}  // namespace archtools
