// The pictures of the main window, drawn with QPainter. The 16-colour pictures use only the
// classic display's sixteen colours and draw without smoothing, so no other colour appears.
#include "mainwin/pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace mainwin {

namespace {

// The sixteen colours of the classic display.
namespace vga {
const QColor black(0, 0, 0), navy(0, 0, 128), teal(0, 128, 128), maroon(128, 0, 0),
    grey(128, 128, 128), silver(192, 192, 192), blue(0, 0, 255), cyan(0, 255, 255),
    red(255, 0, 0), yellow(255, 255, 0), white(255, 255, 255);
}

// The size is in pixels, not points, so the lettering keeps its fit in the fixed rectangles at any
// screen resolution. Without smoothing, NoAntialias keeps blended edge colours out of the
// 16-colour pictures.
QFont pictureFont(int pixelSize, bool bold, bool smooth) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(smooth ? QFont::PreferAntialias : QFont::NoAntialias);
    return f;
}

// A 3.5" disk: body, metal shutter with its slot, paper label, the write-protect notch.
void drawDisk(QPainter& p, const QRect& r, const QColor& bodyColour, const QColor& labelColour,
              bool smooth) {
    p.setPen(vga::black);
    p.setBrush(bodyColour);
    // A one-pixel outline makes drawRect cover one pixel more than the rectangle's width and
    // height. Taking one off each keeps the disk inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const int w = r.width(), h = r.height();
    // Proportions use integer division. For a 40-pixel disk the shutter starts 10 pixels in and is
    // 20 wide and 15 high; its slot starts 12 pixels into the shutter and is 4 wide and 9 high.
    const QRect shutter(r.x() + w / 4, r.y(), w / 2, h * 3 / 8);
    p.setBrush(smooth ? QColor(210, 214, 222) : vga::silver);
    p.drawRect(shutter);
    p.setBrush(vga::grey);
    p.drawRect(QRect(shutter.x() + shutter.width() * 3 / 5, shutter.y() + 3,
                     shutter.width() / 5, shutter.height() - 6));
    p.setBrush(labelColour);
    p.drawRect(QRect(r.x() + w / 8, r.y() + h / 2, w * 3 / 4, h / 2 - 3));
    p.setPen(vga::grey);
    // Ruled lines on the label, 4 pixels apart. With a height of 40 they fall at offsets 25, 29
    // and 33, since the loop stops before offset 34.
    for (int y = r.y() + h / 2 + 5; y < r.bottom() - 5; y += 4)
        p.drawLine(r.x() + w / 8 + 3, y, r.x() + w * 7 / 8 - 4, y);
    p.setPen(vga::black);
    p.setBrush(vga::black);
    p.drawRect(QRect(r.right() - 5, r.bottom() - 6, 3, 3));
}

// Draws from back to front, so each disk partly covers the one before. For size 40 the offsets are
// (0, 0), (10, 8) and (20, 16), which makes the whole stack 60 by 56 pixels; a caller must leave
// that much room, not just size.
void drawDiskStack(QPainter& p, QPoint at, int size, bool smooth) {
    const QColor bodies[] = {vga::teal, vga::maroon, vga::navy};
    for (int i = 0; i < 3; ++i) {
        const QColor body = smooth ? bodies[i].lighter(130) : bodies[i];
        drawDisk(p, QRect(at.x() + i * size / 4, at.y() + i * size / 5, size, size), body,
                 vga::white, smooth);
    }
}

// The dark lines come second and so own the two corners they share with the light ones, bottom
// left and top right. Passing the darker colour as light makes the area look sunken instead of
// raised.
void bevel(QPainter& p, const QRect& r, const QColor& light, const QColor& dark) {
    p.setPen(light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

QPixmap DecorationPicture() {
    QPixmap pm(250, 84);
    pm.fill(vga::navy);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    // Bands of blue behind the lettering.
    for (int y = 0; y < 84; y += 6) {
        // Every second band is navy on navy and cannot be seen, so the visible blue bands are 3
        // pixels high and 12 apart: y = 6, 18, 30 and so on.
        p.fillRect(0, y, 250, 3, y % 12 == 0 ? vga::navy : vga::blue);
    }
    // A plain plate covers the bands so that the lettering stands on one colour. It must come
    // after the bands and before the text.
    p.fillRect(74, 8, 170, 68, vga::navy);
    bevel(p, QRect(0, 0, 249, 83), vga::white, vga::black);
    // The black and cyan edges are the reverse of the outer frame's light and dark, so the plate
    // looks set into the picture.
    bevel(p, QRect(74, 8, 170, 68), vga::black, vga::cyan);
    drawDiskStack(p, QPoint(8, 12), 40, false);

    p.setFont(pictureFont(30, true, false));
    p.setPen(vga::black);
    // The shadow is the same text 2 pixels further right and down. It is drawn first so that the
    // yellow lettering lies on top.
    p.drawText(QRect(80, 10, 162, 40), Qt::AlignCenter, QStringLiteral("TOLVANE"));
    p.setPen(vga::yellow);
    p.drawText(QRect(78, 8, 162, 40), Qt::AlignCenter, QStringLiteral("TOLVANE"));
    p.setPen(vga::silver);
    p.drawLine(86, 50, 234, 50);
    p.setFont(pictureFont(11, false, false));
    p.setPen(vga::cyan);
    p.drawText(QRect(76, 52, 166, 20), Qt::AlignCenter, QStringLiteral("backup  -  restore  -  files"));
    return pm;
}

// The pixmap starts with undefined contents, so both branches paint its full 300 by 150 area
// before anything else is drawn. manyColours also controls the smoothing of shapes and text:
// blended edges would bring in colours outside the sixteen.
QPixmap StartupPictureImage(bool manyColours) {
    QPixmap pm(300, 150);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, manyColours);
    p.setRenderHint(QPainter::TextAntialiasing, manyColours);
    if (manyColours) {
        QLinearGradient sky(0, 0, 0, 150);
        sky.setColorAt(0.0, QColor(20, 30, 110));
        sky.setColorAt(0.6, QColor(40, 90, 180));
        sky.setColorAt(1.0, QColor(120, 170, 230));
        p.fillRect(pm.rect(), sky);
    } else {
        pm.fill(vga::navy);
        // Two blue rows in every four, from y = 90 down, stand in for the gradient using only
        // palette colours.
        for (int y = 90; y < 150; y += 4) p.fillRect(0, y, 300, 2, vga::blue);
    }
    drawDiskStack(p, QPoint(18, 34), 56, manyColours);

    const QRect title(100, 18, 190, 56);
    p.setFont(pictureFont(34, true, manyColours));
    // The translucent shadow is kept to the shaded picture, because blending it with the
    // background produces new colours; the 16-colour picture takes solid black.
    p.setPen(manyColours ? QColor(0, 0, 40, 160) : vga::black);
    p.drawText(title.translated(2, 2), Qt::AlignCenter, QStringLiteral("Tolvane"));
    p.setPen(vga::yellow);
    p.drawText(title, Qt::AlignCenter, QStringLiteral("Tolvane"));
    p.setFont(pictureFont(14, true, manyColours));
    p.setPen(vga::white);
    p.drawText(QRect(100, 68, 190, 20), Qt::AlignCenter, QStringLiteral("version 3.0"));
    p.setFont(pictureFont(11, false, manyColours));
    p.setPen(manyColours ? QColor(230, 240, 255) : vga::cyan);
    p.drawText(QRect(100, 90, 190, 16), Qt::AlignCenter, QStringLiteral("Backup program"));
    p.drawText(QRect(100, 104, 190, 16), Qt::AlignCenter, QStringLiteral("with a file manager"));
    p.setPen(manyColours ? QColor(255, 255, 210) : vga::silver);
    p.drawText(QRect(0, 128, 300, 16), Qt::AlignCenter, QStringLiteral("Click to continue"));
    p.setPen(Qt::NoPen);
    bevel(p, QRect(0, 0, 299, 149), vga::white, vga::black);
    // The second bevel lies one pixel inside the first, giving a frame two pixels thick.
    bevel(p, QRect(1, 1, 297, 147), vga::silver, vga::grey);
    return pm;
}

}  // namespace mainwin
