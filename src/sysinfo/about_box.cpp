/*
 * Draws a small picture, lays out the about box and fills its labels with facts about the running
 * system. The constructor sets what stays the same and puts "-" where a fact belongs; fill()
 * replaces these with texts made by core. open() runs the steps in order on a box that lives on
 * its stack.
 */
#include "sysinfo/about_box.h"

#include <QPainter>

#include "core/state.h"

namespace sysinfo {

namespace {

// The program's picture: a diskette with the program's initial.
QPixmap programPicture() {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(QColor(0, 0, 128));
    // Painted from back to front, so the order matters: the body first, then the two parts lying
    // on it. The lower one ends at 24 + 20 = 44, level with the body's 4 + 40.
    p.drawRect(4, 4, 40, 40);
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(14, 4, 20, 12);
    p.setBrush(Qt::white);
    p.drawRect(10, 24, 28, 20);
    QFont f(QStringLiteral("Serif"));
    f.setBold(true);
    // A size in pixels keeps the letter fitting its 28 x 20 field at any screen resolution.
    f.setPixelSize(16);
    p.setFont(f);
    p.setPen(QColor(128, 0, 0));
    p.drawText(QRect(10, 24, 28, 20), Qt::AlignCenter, QStringLiteral("T"));
    return pm;
}

}  // namespace

OmForm2::OmForm2() {
    setTwipsSize(5400, 3000);
    QWidget* b = body();
    Image3 = new controls::Picture(programPicture(), b);
    // At 96 dpi a pixel is 15 twips, so 720 twips make the 48 pixels of the pixmap.
    controls::setTwipsGeometry(Image3, 240, 240, 720, 720);
    Label1 = new controls::Label(b);
    controls::setTwipsGeometry(Label1, 1200, 240, 3960, 600);
    Label2 = new controls::Label(QStringLiteral("Free memory:"), b);
    controls::setTwipsGeometry(Label2, 1200, 1080, 1800, 255);
    lbMinne = new controls::Label(QStringLiteral("-"), b);
    controls::setTwipsGeometry(lbMinne, 3000, 1080, 2160, 255);
    Label3 = new controls::Label(QStringLiteral("Co-prosessor"), b);
    controls::setTwipsGeometry(Label3, 1200, 1380, 1800, 255);
    lbProsessor = new controls::Label(QStringLiteral("-"), b);
    controls::setTwipsGeometry(lbProsessor, 3000, 1380, 2160, 255);
    lbModus = new controls::Label(QStringLiteral("-"), b);
    controls::setTwipsGeometry(lbModus, 1200, 1680, 3960, 255);
    Command1 = new controls::CommandButton(QStringLiteral("&OK"), b);
    controls::setTwipsGeometry(Command1, 2040, 2280, 1335, 375);
    Command1->setDefault(true);
    Command1->setCancel(true);
    connect(Command1, &QPushButton::clicked, this, &QWidget::hide);

    // Read once here, so programTitle must be set before the box is made.
    const QString title = core::G().programTitle;
    Label1->setCaption(title + core::G().lineBreak);
    controls::trimSystemMenu(this);
    setCaption(QStringLiteral("About ") + title);
    controls::centerWidget(this);
}

void OmForm2::fill(const core::SystemFacts& facts) {
    lbModus->setCaption(core::AboutModeText(facts.flags));
    lbProsessor->setCaption(core::CoprocessorText(facts.flags));
    lbMinne->setCaption(core::FreeMemoryText(facts.freeBytes));
}

void OmForm2::open(QWidget* mainWindow) {
    OmForm2 box;
    box.fill(core::CurrentSystemFacts());
    box.showModal(mainWindow);
}

}  // namespace sysinfo
