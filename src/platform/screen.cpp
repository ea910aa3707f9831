/*
 * Answers display and clipboard queries through Qt, with fixed fallbacks such as 640 by 480 while
 * no application object or screen exists.
 */
#include "screen.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>

namespace plat {

namespace {

// Null before the application object is built or when no screen is attached, so callers must test
// it.
QScreen* primary() { return qGuiApp ? QGuiApplication::primaryScreen() : nullptr; }

}  // namespace

int screenWidthPixels() {
    QScreen* s = primary();
    // Device-independent pixels: a 3840-pixel-wide screen at ratio 2.0 gives 1920.
    return s ? s->geometry().width() : 640;
}

int screenHeightPixels() {
    QScreen* s = primary();
    return s ? s->geometry().height() : 480;
}

double devicePixelRatio() {
    QScreen* s = primary();
    return s ? s->devicePixelRatio() : 1.0;
}

int colorPlanes() { return 1; }

int bitsPerPixel() {
    QScreen* s = primary();
    return s ? s->depth() : 8;
}

void messageBeep() {
    if (qGuiApp) QApplication::beep();
}

QString clipboardText() {
    if (!qGuiApp) return {};
    return QGuiApplication::clipboard()->text();
}

void setClipboardText(const QString& text) {
    if (qGuiApp) QGuiApplication::clipboard()->setText(text);
}

}  // namespace plat
