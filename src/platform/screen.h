#pragma once
// Display facts and desktop services (GetDeviceCaps, screen size, MessageBeep, clipboard).
#include <QString>

namespace plat {

int screenWidthPixels();
int screenHeightPixels();
// Device pixels to one of the pixels above (1 unless the desktop scales its windows).
double devicePixelRatio();
int colorPlanes();       // 1 on every modern display
int bitsPerPixel();      // the screen's depth
void messageBeep();      // the desktop's bell
QString clipboardText();
void setClipboardText(const QString& text);

}  // namespace plat
