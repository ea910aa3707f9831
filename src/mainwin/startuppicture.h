#pragma once
// The start-up picture: a window without a title bar holding one picture, Form33 in 16
// colours and Form34 in 256. Centred when it is loaded; a mouse button pressed or released
// anywhere on it, or a click on the picture, dismisses it.
#include "controls/controls.h"

namespace mainwin {

class StartupPicture : public controls::Form {
    Q_OBJECT
public:
    explicit StartupPicture(bool manyColours);
    controls::Picture* Image1;

signals:
    // The user pressed or released a mouse button on the picture window.
    void dismissed();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    // Closed from outside (the desktop's close key): dismissed as by a click, so the main
    // window is never left disabled behind a picture that is gone.
    void reject() override;
};

class Form33 : public StartupPicture {
    Q_OBJECT
public:
    Form33() : StartupPicture(false) { setObjectName(QStringLiteral("Form33")); }
};

class Form34 : public StartupPicture {
    Q_OBJECT
public:
    Form34() : StartupPicture(true) { setObjectName(QStringLiteral("Form34")); }
};

}  // namespace mainwin
