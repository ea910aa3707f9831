/*
 * Lets the user choose one of five compression levels and stores it in the session at once, on
 * each click. "&OK" therefore only hides the dialog, and there is nothing to cancel. A level is
 * the position of its option, 0 to 4, so the order of the option arrays is the meaning of the
 * stored number.
 */
#include "mainwin/backup_compression.h"

#include "core/settings.h"

namespace mainwin {

using controls::setTwipsGeometry;

Form5::Form5() {
    setCaption(QStringLiteral("ZIP"));
    setTwipsSize(3300, 3000);
    QWidget* b = body();
    Label1 = new controls::Label(QStringLiteral("Compression ratio:"), b);
    Option3D1 = new controls::Option3D(QStringLiteral("&No compression"), b);
    Option3D2 = new controls::Option3D(QStringLiteral("&Super fast"), b);
    Option3D3 = new controls::Option3D(QStringLiteral("&Fast"), b);
    Option3D4 = new controls::Option3D(QStringLiteral("&Normal"), b);
    Option3D5 = new controls::Option3D(QStringLiteral("&Extra"), b);
    Command1 = new controls::CommandButton(QStringLiteral("&OK"), b);
    int top = 120;
    setTwipsGeometry(Label1, 240, top, 2800, 270);
    for (controls::Option3D* o : {Option3D1, Option3D2, Option3D3, Option3D4, Option3D5}) {
        // The options land at 450, 780, 1110, 1440 and 1770, which puts "&OK" at 2250.
        top += 330;
        setTwipsGeometry(o, 360, top, 2400, 300);
    }
    setTwipsGeometry(Command1, 960, top + 480, 1320, 390);
    // Done before the options are connected, so loading the level cannot write to the session.
    selectLevel(core::session().compression);

    // The choice is the compression of this run's backups.
    for (controls::Option3D* o : {Option3D1, Option3D2, Option3D3, Option3D4, Option3D5})
        connect(o, &controls::Option3D::clicked, this, [this] { core::session().compression = level(); });
    connect(Command1, &QPushButton::clicked, this, &Form5::okClicked);
    trimSystemMenu();
    centerForm();
}

// Gives -1 when no option is set.
int Form5::level() const {
    const controls::Option3D* opts[] = {Option3D1, Option3D2, Option3D3, Option3D4, Option3D5};
    for (int i = 0; i < 5; ++i)
        if (opts[i]->value()) return i;
    return -1;
}

// A level outside 0 to 4 clears all five options, after which level() returns -1.
void Form5::selectLevel(int level) {
    controls::Option3D* opts[] = {Option3D1, Option3D2, Option3D3, Option3D4, Option3D5};
    for (int i = 0; i < 5; ++i)
        if (i != level) opts[i]->setValue(false);
    if (level >= 0 && level < 5) opts[level]->setValue(true);
}

void Form5::showEvent(QShowEvent* e) {
    // The configuration dialog may have chosen another level since the dialog was last shown.
    selectLevel(core::session().compression);
    controls::Form::showEvent(e);
}

void Form5::okClicked() { hide(); }

}  // namespace mainwin
