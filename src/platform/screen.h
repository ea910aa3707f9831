#pragma once
// Display facts and desktop services (GetDeviceCaps, screen size, MessageBeep, clipboard).
#include <QString>

namespace plat {

int screenWidthPixels();
int screenHeightPixels();
int colorPlanes();       // 1 on every modern display
int bitsPerPixel();      // the screen's depth
void messageBeep();      // the desktop's bell
QString clipboardText();
void setClipboardText(const QString& text);

}  // namespace plat
