#pragma once
// Where the controls of the main window's panels sit (pixels) and how a control is made: every
// control gets the name it is known by and the mark the help line looks for.
#include <QRect>
#include <QString>

#include "controls/controls.h"

namespace mainwin {

// Property set on every control of the window (what the help line looks for).
inline constexpr const char* kControlProperty = "tvnControl";

namespace layout {

// The window is 7785 twips (519 pixels) wide. The top strip holds the decoration, the mode
// options and the file-manager button; the four panels share one rectangle below it; the help
// line sits at the bottom of the body.
inline constexpr QRect kPanelRect(4, 90, 511, 334);
inline constexpr int kHelpLineHeight = 19;
// Inside a panel: two list columns (source, destination) and a column for the options.
inline constexpr int kSourceX = 8;
inline constexpr int kDestX = 154;
inline constexpr int kListWidth = 140;
inline constexpr int kOptionsX = 302;
inline constexpr int kOptionsWidth = 201;
inline constexpr int kCaptionY = 18;
inline constexpr int kDriveY = 36;
inline constexpr int kDirY = 62;
inline constexpr int kDirHeight = 112;
inline constexpr int kFileY = 178;
inline constexpr int kFileHeight = 96;
inline constexpr int kNameY = 280;
inline constexpr int kFreeY = 306;
inline constexpr int kRowHeight = 22;

template <class T>
T* place(T* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setProperty(kControlProperty, true);
    w->setGeometry(x, y, width, height);
    return w;
}

template <class T>
T* make(QWidget* parent, const char* name, const QString& caption, int x, int y, int width,
        int height) {
    return place(new T(caption, parent), name, x, y, width, height);
}

template <class T>
T* make(QWidget* parent, const char* name, int x, int y, int width, int height) {
    return place(new T(parent), name, x, y, width, height);
}

// A background panel of the options column.
inline controls::Panel3D* optionsBackground(QWidget* parent, const char* name, int y, int height) {
    auto* p = make<controls::Panel3D>(parent, name, kOptionsX, y, kOptionsWidth, height);
    p->setBevelOuter(controls::Panel3D::Bevel::Raised);
    p->setBevelInner(controls::Panel3D::Bevel::Inset);
    return p;
}

// A check box of an options panel, one row each.
inline controls::Check3D* optionRow(QWidget* parent, const char* name, const char* caption,
                                    int row, int indent = 0) {
    return make<controls::Check3D>(parent, name, QString::fromUtf8(caption), 8 + indent,
                                   6 + 20 * row, kOptionsWidth - 14 - indent, 20);
}

inline controls::CommandButton* panelButton(QWidget* parent, const char* name, const char* caption,
                                            int y, int height = 26) {
    return make<controls::CommandButton>(parent, name, QString::fromUtf8(caption), 8, y,
                                         kOptionsWidth - 16, height);
}

// The frame of a panel, in the panels' shared rectangle.
inline controls::Frame3D* panelFrame(controls::Frame3D* frame, const char* name) {
    return place(frame, name, kPanelRect.x(), kPanelRect.y(), kPanelRect.width(),
                 kPanelRect.height());
}

}  // namespace layout

// A control's text on the help line: what the mouse over it shows (an empty text clears the
// line), and the text while "&Multiple files" is checked where it differs.
struct HelpText {
    const char* text = nullptr;
    const char* whenMultiple = nullptr;
};

// The two list columns of a panel, with their captions.
struct PanelSide {
    controls::Label* caption = nullptr;   // "Source:" / "Destination:"
    controls::DriveListBox* drive = nullptr;
    controls::DirListBox* dir = nullptr;
    controls::FileListBox* file = nullptr;
    controls::PathBrowser* browser = nullptr;   // keeps the three in step
};
// Builds one side; `names` are the drive, directory and file list's names.
PanelSide BuildPanelSide(QWidget* frame, bool source, const char* const names[3]);

}  // namespace mainwin
