/*
 * Shows one picture in a fixed 300 x 150 window and turns each press, release or click into the
 * signal dismissed(). One mouse click can emit it more than once, so receivers must bear repeats.
 */
#include "mainwin/startuppicture.h"

#include <QMouseEvent>

#include "core/shared.h"
#include "mainwin/pictures.h"

namespace mainwin {

StartupPicture::StartupPicture(bool manyColours) {
    setFrame(controls::Frame::None);
    Image1 = new controls::Picture(StartupPictureImage(manyColours), body());
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 300, 150);
    setFixedSize(300, 150);
    controls::centerWidget(this);
    connect(Image1, &controls::Picture::mousePressed, this, &StartupPicture::dismissed);
    connect(Image1, &controls::Picture::mouseReleased, this, &StartupPicture::dismissed);
    connect(Image1, &controls::Picture::clicked, this, &StartupPicture::dismissed);
}

void StartupPicture::mousePressEvent(QMouseEvent* e) {
    e->accept();
    emit dismissed();
}

void StartupPicture::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    emit dismissed();
}

void StartupPicture::reject() {
    // Emitted first, while the window is still up; a receiver may hide it, hence the test.
    emit dismissed();
    if (isVisible()) hide();
}

}  // namespace mainwin
