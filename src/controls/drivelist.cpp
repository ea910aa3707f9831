/*
 * Fills a combo box with the DOS drives and finds entries again by letter. The entries carry no
 * data besides their text, so driveText must keep the letter and colon in front for letterOf to
 * read back. changed() follows the combo's own index signal, except in refresh, which silences the
 * rebuild and then emits at most once itself.
 */
#include "drivelist.h"

#include <cstdlib>
#include <filesystem>

#include "look.h"
#include "platform/dospath.h"

namespace controls {

namespace {

// Returns the lower-case letter, or 0 when the text names no drive: "C", "c:" and "c:\dir" all
// give 'c', while "cd" gives 0.
char letterOf(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || !t[0].isLetter() || t[0].unicode() >= 128) return 0;
    if (t.size() > 1 && t[1] != QLatin1Char(':')) return 0;
    return char(t[0].toLower().unicode());
}

bool removable(char d) { return d == 'a' || d == 'b'; }

QString labelOf(char d) {
    const auto& world = plat::DosWorld::instance();
    // The order matters: a removable drive is answered before its readiness is asked for.
    if (removable(d) || !world.driveReady(d)) return {};
    const std::filesystem::path root = world.driveRoot(d);
    if (root == root.root_path()) return QStringLiteral("/");
    if (const char* home = std::getenv("HOME")) {
        std::error_code ec;
        // Compares the directories themselves rather than their spelling, so a root that reaches
        // the home directory through a link also counts. On an error the result is false and the
        // folder name is used.
        if (std::filesystem::equivalent(root, home, ec)) return QStringLiteral("home");
    }
    std::filesystem::path p = root;
    // A path with a slash at the end has an empty file name; its parent is the same directory
    // without the slash.
    if (!p.has_filename()) p = p.parent_path();
    return QString::fromStdString(p.filename().string());
}

}  // namespace

QString DriveListBox::driveText(char letter) {
    const char d = char(std::tolower(static_cast<unsigned char>(letter)));
    QString t = QString(QChar(d)) + QLatin1Char(':');
    const QString label = labelOf(d);
    if (!label.isEmpty()) t += QStringLiteral(" [") + label + QLatin1Char(']');
    return t;
}

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setMaxVisibleItems(12);
    refresh();
    const char cur = plat::DosWorld::instance().currentDrive();
    for (int i = 0; i < count(); ++i)
        if (letterOf(itemText(i)) == cur) {
            QSignalBlocker block(this);
            setCurrentIndex(i);
        }
    // Connected only after the first selection, so construction does not emit changed().
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) { emit changed(); });
}

QString DriveListBox::drive() const { return currentText(); }

bool DriveListBox::setDrive(const QString& drive) {
    const char d = letterOf(drive);
    const auto& world = plat::DosWorld::instance();
    if (!d || !world.driveExists(d) || !world.driveReady(d)) return false;
    int index = -1;
    for (int i = 0; i < count(); ++i)
        if (letterOf(itemText(i)) == d) index = i;
    if (index < 0) {
        // A drive that came after the list was read.
        refresh();
        for (int i = 0; i < count(); ++i)
            if (letterOf(itemText(i)) == d) index = i;
        if (index < 0) return false;
    }
    setCurrentIndex(index);   // emits changed() at once when it is another drive
    return true;
}

void DriveListBox::refresh() {
    const char shown = letterOf(currentText());
    {
        // Clearing and refilling move the current index several times; unblocked, each move would
        // reach the listeners as a change of drive.
        QSignalBlocker block(this);
        reread(shown);
    }
    // When the list was empty before, shown is 0 and nothing is emitted.
    if (letterOf(currentText()) != shown && shown) emit changed();   // the drive shown has gone
}

void DriveListBox::reread(char shown) {
    clear();
    const auto& world = plat::DosWorld::instance();
    int keep = -1;
    for (char d : world.drives()) {
        Icon which = removable(d) ? Icon::DriveFloppy
                     : !world.driveReady(d) ? Icon::DriveMissing
                                            : Icon::DriveFixed;
        addItem(icon(which), driveText(d));
        if (d == shown) keep = count() - 1;
    }
    // If the drive has gone, the first entry stays current, because a combo box selects the first
    // item added to an empty list.
    if (keep >= 0) setCurrentIndex(keep);
}

}  // namespace controls
