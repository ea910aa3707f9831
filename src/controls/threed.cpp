/*
 * Gives Qt's check box, option button, group box and frame the behaviour of the 3-D controls. The
 * two buttons turn Qt's signals into their own clicked(): the check box from the user's click, the
 * option button from the change of state. The panel paints itself from its fields, so its setters
 * store a value and then ask for a repaint.
 */
#include "threed.h"

#include <QFocusEvent>
#include <QPainter>
#include <algorithm>

namespace controls {

// ---- Check3D ---------------------------------------------------------------------------

Check3D::Check3D(QWidget* parent) : Check3D(QString(), parent) {}

// The class's own clicked() hides the base signal of that name, so the connection has to spell out
// QAbstractButton::clicked, while the lambda emits the one declared here.
Check3D::Check3D(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    // QAbstractButton::clicked comes from the user (or click()), never from setChecked().
    connect(this, &QAbstractButton::clicked, this, [this] { emit clicked(); });
}

// ---- Option3D --------------------------------------------------------------------------

Option3D::Option3D(QWidget* parent) : Option3D(QString(), parent) {}

Option3D::Option3D(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {
    // toggled() comes for the user's choice and for setChecked() alike, synchronously.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        const bool becameSelected = on && !wasChecked_;
        // Stored before the signal goes out, so a handler that changes this button again compares
        // against the current state.
        wasChecked_ = on;
        if (becameSelected) emit clicked();
    });
}

void Option3D::focusInEvent(QFocusEvent* e) {
    QRadioButton::focusInEvent(e);
    // Goes through setChecked(), so toggled() follows and clicked() is emitted just as for a mouse
    // click. Focus by Tab or mouse selects nothing here.
    if (e->reason() == Qt::ShortcutFocusReason && isEnabled() && !isChecked()) setChecked(true);
}

void Option3D::setValue(bool selected) {
    if (selected) {
        // On a button already checked this changes nothing, so neither toggled() nor clicked()
        // follows.
        setChecked(true);
        return;
    }
    if (!isChecked()) return;
    // An exclusive button cannot be cleared directly.
    const bool exclusive = autoExclusive();
    // Qt ignores setChecked(false) on the checked button of an exclusive group, so exclusivity is
    // lifted for that one call and then put back. The toggled(false) it causes only resets
    // wasChecked_; no clicked() is emitted.
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(exclusive);
}

// ---- Frame3D ---------------------------------------------------------------------------

Frame3D::Frame3D(QWidget* parent) : Frame3D(QString(), parent) {}

Frame3D::Frame3D(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

// ---- Panel3D ---------------------------------------------------------------------------

Panel3D::Panel3D(QWidget* parent) : Panel3D(QString(), parent) {}

// QFrame draws no frame of its own, as paintEvent() draws the bevels. The background is filled by
// Qt before paintEvent() runs, which is why that method paints none behind a caption.
Panel3D::Panel3D(const QString& caption, QWidget* parent) : QFrame(parent), caption_(caption) {
    setFrameStyle(QFrame::NoFrame);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void Panel3D::setCaption(const QString& c) {
    if (c == caption_) return;
    caption_ = c;
    update();
}

void Panel3D::setAlignment(Qt::Alignment a) {
    align_ = a;
    update();
}

void Panel3D::setBevelOuter(Bevel b) {
    outer_ = b;
    update();
}

void Panel3D::setBevelInner(Bevel b) {
    inner_ = b;
    update();
}

void Panel3D::setFloodType(Flood f) {
    flood_ = f;
    update();
}

void Panel3D::setFloodPercent(int percent) {
    // Clamped before the comparison, so 150 on a full bar counts as no change and costs no
    // repaint.
    percent = std::clamp(percent, 0, 100);
    if (percent == percent_) return;
    percent_ = percent;
    // repaint() draws before it returns, where update() would wait for the event loop, which a
    // long job may not reach. A hidden panel or one without a bar just keeps the number for its
    // next painting.
    if (flood_ != Flood::None && isVisible()) repaint();
}

void Panel3D::setFloodColor(const QColor& c) {
    floodColor_ = c;
    update();
}

void Panel3D::setFloodShowPct(bool show) {
    showPct_ = show;
    update();
}

namespace {

// Draws a bevel of `width` lines inside r and returns the rectangle inside it.
QRect drawBevel(QPainter& p, QRect r, Panel3D::Bevel b, int width, const QPalette& pal) {
    if (b == Panel3D::Bevel::None || width <= 0) return r;
    const QColor light = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Dark);
    const QColor topLeft = b == Panel3D::Bevel::Raised ? light : dark;
    const QColor bottomRight = b == Panel3D::Bevel::Raised ? dark : light;
    // Each pass draws one ring and shrinks r by a pixel per side. The top and left lines stop one
    // pixel short, leaving the shared corners to the bottom and right colour.
    for (int i = 0; i < width; ++i) {
        p.setPen(topLeft);
        p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
        p.setPen(bottomRight);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
    return r;
}

}  // namespace

void Panel3D::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    QRect r = drawBevel(p, rect(), outer_, bevelWidth_, pal);
    // One pixel stays free between the bevels: at width 1 a 100 x 20 panel leaves 98 x 18 inside
    // the outer bevel and 94 x 14 inside the inner one.
    if (inner_ != Bevel::None) r = drawBevel(p, r.adjusted(1, 1, -1, -1), inner_, bevelWidth_, pal);

    if (flood_ != Flood::None) {
        QRect filled = r;
        const int w = r.width() * percent_ / 100;
        const int h = r.height() * percent_ / 100;
        switch (flood_) {
        case Flood::LeftToRight: filled.setWidth(w); break;
        // QRect's right() is the last pixel inside, hence the + 1: for pixels 1 to 98 at 50
        // percent w is 49, so the bar runs from 50 to 98. The bottom-up case works alike.
        case Flood::RightToLeft: filled.setLeft(r.right() + 1 - w); break;
        case Flood::TopToBottom: filled.setHeight(h); break;
        case Flood::BottomToTop: filled.setTop(r.bottom() + 1 - h); break;
        case Flood::None: break;
        }
        p.fillRect(r, pal.color(QPalette::Base));
        if (percent_ > 0) p.fillRect(filled, floodColor_);
        if (showPct_) {
            const QString text = QString::number(percent_) + QLatin1Char('%');
            p.save();
            p.setClipRect(r);
            p.setPen(pal.color(QPalette::Text));
            p.drawText(r, Qt::AlignCenter, text);
            // The same text again in white, clipped to the filled part, so a digit crossed by the
            // bar's edge changes colour there and stays readable on both sides.
            if (percent_ > 0) {
                p.setClipRect(filled.intersected(r));
                p.setPen(Qt::white);
                p.drawText(r, Qt::AlignCenter, text);
            }
            p.restore();
        }
        // A panel with a bar shows no caption.
        return;
    }
    if (!caption_.isEmpty()) {
        p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(r.adjusted(3, 0, -3, 0), int(align_) | Qt::TextSingleLine, caption_);
    }
}

}  // namespace controls
