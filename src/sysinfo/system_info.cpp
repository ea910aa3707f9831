/*
 * Lays out the system information window as a column of label rows and fills it from one set of
 * system facts. The constructor places the labels, fill() assigns the texts core makes of the
 * facts, and showEvent() centres the heading. open() fills before it shows the window.
 */
#include "sysinfo/system_info.h"

#include <QLocale>

#include "core/state.h"

namespace sysinfo {

namespace {

constexpr int kLeft = 360;
constexpr int kLineHeight = 300;

controls::Label* line(QWidget* parent, int row, const QString& caption = QStringLiteral("-")) {
    auto* l = new controls::Label(caption, parent);
    // Row 3 starts at 720 + 3 * 300 = 1620 twips; a height of 255 leaves 45 between rows.
    controls::setTwipsGeometry(l, kLeft, 720 + row * kLineHeight, 5400, 255);
    return l;
}

}  // namespace

Form27::Form27() {
    setCaption(QStringLiteral("Tolvane system-info"));
    setTwipsSize(6300, 5700);
    QWidget* b = body();
    Label1 = new controls::Label(QStringLiteral("SYSTEM INFORMATION"), b);
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    Label1->setFont(big);
    Label1->setWordWrap(false);
    Label1->adjustSize();
    // The x position is provisional; showEvent() sets the real one.
    Label1->move(0, controls::twipsToPixels(240));
    Label2 = line(b, 0);
    Label3 = line(b, 1);
    // The numbers in the names do not follow the rows: Label5 stands above Label4.
    Label5 = line(b, 2);
    Label4 = line(b, 3);
    Label6 = line(b, 4);
    Label11 = line(b, 5);
    // This text may take two lines, so the label covers rows 5 and 6 and the next one goes to row
    // 7.
    controls::setTwipsGeometry(Label11, kLeft, 720 + 5 * kLineHeight, 5400, 2 * kLineHeight);
    Label10 = line(b, 7, QStringLiteral("Videoinformation:"));
    Label7 = line(b, 8);
    Label8 = line(b, 9);
    Label9 = line(b, 10);
    Command1 = new controls::CommandButton(QStringLiteral("&OK"), b);
    controls::setTwipsGeometry(Command1, 2460, 4680, 1335, 375);
    Command1->setDefault(true);
    Command1->setCancel(true);
    connect(Command1, &QPushButton::clicked, this, &QWidget::hide);
    controls::trimSystemMenu(this);
    controls::centerWidget(this);
}

void Form27::fill(const core::SystemFacts& facts) {
    const core::SystemInfoTexts t = core::SystemInfoLines(facts, QLocale(), core::G().lineBreak);
    Label2->setCaption(t.freeMemory);
    Label3->setCaption(t.windows);
    Label5->setCaption(t.mode);
    Label4->setCaption(t.dos);
    Label6->setCaption(t.processor);
    // The program's line break is a carriage return; the label breaks at a line feed.
    Label11->setCaption(QString(t.divisionCheck).replace(u'\r', u'\n'));
    Label7->setCaption(t.videoDriver);
    Label8->setCaption(t.resolution);
    Label9->setCaption(t.colors);
}

// The title centred across the window: left = window width / 2 - label width / 2.
void Form27::showEvent(QShowEvent* e) {
    controls::Form::showEvent(e);
    // A window 420 pixels wide and a label of 180 give 210 - 90 = 120.
    Label1->move(width() / 2 - Label1->width() / 2, Label1->y());
}

void Form27::open(QWidget* mainWindow) {
    Form27 window;
    window.fill(core::CurrentSystemFacts());
    window.showModal(mainWindow);
}

}  // namespace sysinfo
