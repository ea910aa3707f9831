/*
 * Sets the application's style and colours, and paints the small folder and drive pictures on
 * demand. icon() is the way in to the drawing: it looks in its cache first, and on a miss paints a
 * transparent 16 x 16 pixmap through drawFolder() or drawDrive() and keeps the result. The two
 * helpers share that coordinate space and rely on the antialiasing that icon() switches on.
 */
#include "look.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyleFactory>

namespace controls {

void applyLook(QApplication& app) {
    // create() gives null when the style is not available, and the application then keeps the
    // style it has. setStyle() takes ownership of the object.
    if (QStyle* s = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(s);
    // A light grey face with white light and dark grey shadow edges: the bevelled look.
    const QColor face(212, 208, 200);
    QPalette pal;
    pal.setColor(QPalette::Window, face);
    pal.setColor(QPalette::Button, face);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, QColor(236, 234, 230));
    pal.setColor(QPalette::Light, Qt::white);
    pal.setColor(QPalette::Midlight, QColor(232, 230, 226));
    pal.setColor(QPalette::Mid, QColor(160, 157, 150));
    pal.setColor(QPalette::Dark, QColor(128, 128, 128));
    pal.setColor(QPalette::Shadow, QColor(64, 64, 64));
    pal.setColor(QPalette::Highlight, QColor(0, 0, 128));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    pal.setColor(QPalette::ToolTipText, Qt::black);
    pal.setColor(QPalette::Link, QColor(0, 0, 192));
    // The calls above name no group and so set active, inactive and disabled alike. These must
    // come after them, or the general colours would overwrite the grey.
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    pal.setColor(QPalette::Disabled, QPalette::Base, face);
    pal.setColor(QPalette::Disabled, QPalette::Highlight, QColor(128, 128, 128));
    pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0, 0, 128));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    app.setPalette(pal);
}

namespace {

void drawFolder(QPainter& p, bool open) {
    const QColor yellow(240, 208, 80), edge(120, 90, 20), light(255, 240, 170);
    p.setPen(edge);
    // Back of the folder with its tab.
    QPainterPath back;
    // Coordinates end in .5 because a one pixel wide pen is centred on its line: at 3.5 it fills
    // pixel row 3 exactly, while at 3.0 antialiasing would smear it over two rows.
    back.moveTo(1.5, 3.5);
    back.lineTo(6.5, 3.5);
    back.lineTo(7.5, 5.5);
    back.lineTo(14.5, 5.5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.setBrush(yellow);
    p.drawPath(back);
    if (open) {
        // The front flap tilted open.
        QPainterPath front;
        front.moveTo(1.5, 13.5);
        front.lineTo(4.5, 7.5);
        front.lineTo(15.5, 7.5);
        front.lineTo(12.5, 13.5);
        front.closeSubpath();
        p.setBrush(light);
        p.drawPath(front);
    } else {
        p.setPen(light);
        p.drawLine(QPointF(2.5, 6.5), QPointF(13.5, 6.5));
    }
}

void drawDrive(QPainter& p, Icon which) {
    const QColor edge(60, 60, 60);
    p.setPen(edge);
    switch (which) {
    case Icon::DriveFloppy:
        p.setBrush(QColor(70, 70, 90));
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(5.5, 1.5, 5, 4));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 8.5, 7, 6));
        break;
    // Three kinds share one body; `which` is tested again inside for the colour of the small
    // rectangle (grey for a missing drive, green otherwise) and for the extra lines.
    case Icon::DriveMissing:
    case Icon::DriveFixed:
    case Icon::DriveNetwork:
        p.setBrush(QColor(190, 190, 190));
        p.drawRect(QRectF(1.5, 5.5, 13, 6));
        p.setPen(QColor(255, 255, 255));
        p.drawLine(QPointF(2.5, 6.5), QPointF(13.5, 6.5));
        p.setPen(Qt::NoPen);
        p.setBrush(which == Icon::DriveMissing ? QColor(120, 120, 120) : QColor(0, 190, 0));
        p.drawRect(QRectF(11, 9, 2, 1.5));
        if (which == Icon::DriveNetwork) {
            p.setPen(edge);
            p.drawLine(QPointF(8, 11.5), QPointF(8, 14.5));
            p.drawLine(QPointF(4, 14.5), QPointF(12, 14.5));
        }
        if (which == Icon::DriveMissing) {
            p.setPen(QPen(QColor(180, 0, 0), 1.5));
            p.drawLine(QPointF(3, 3), QPointF(13, 14));
        }
        break;
    default:
        break;
    }
}

}  // namespace

QPixmap icon(Icon which) {
    // The first call has to come after the application object exists, as QPixmap needs it.
    static QHash<int, QPixmap> cache;
    const int key = int(which);
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished before the pixmap is copied
        // into the cache.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        if (which == Icon::FolderOpen || which == Icon::FolderClosed)
            drawFolder(p, which == Icon::FolderOpen);
        else
            drawDrive(p, which);
    }
    cache.insert(key, pm);
    return pm;
}

}  // namespace controls
