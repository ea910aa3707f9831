#pragma once
// The 3-D controls: check box, option button, frame and panel (with its percentage bar).
#include <QCheckBox>
#include <QColor>
#include <QFrame>
#include <QGroupBox>
#include <QRadioButton>

namespace controls {

// 3-D check box with the value 0 (clear) or 1 (checked). clicked() comes from a user's click
// only; setValue() by the program changes the value without running the click steps.
class Check3D : public QCheckBox {
    Q_OBJECT
public:
    explicit Check3D(QWidget* parent = nullptr);
    explicit Check3D(const QString& caption, QWidget* parent = nullptr);
    int value() const { return isChecked() ? 1 : 0; }
    void setValue(int v) { setChecked(v != 0); }
    QString caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); }

signals:
    // The user clicked the box (its value has already changed).
    void clicked();
};

// 3-D option button. Option buttons with the same parent (form, frame or panel) exclude each
// other. clicked() is emitted whenever a button becomes selected — by the user or by
// setValue(true) from the program, before setValue returns — and never for a button that was
// already selected. setValue(false) clears the button without any steps.
class Option3D : public QRadioButton {
    Q_OBJECT
public:
    explicit Option3D(QWidget* parent = nullptr);
    explicit Option3D(const QString& caption, QWidget* parent = nullptr);
    bool value() const { return isChecked(); }
    void setValue(bool selected);
    QString caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); }

signals:
    // The button became selected (the classic Click).
    void clicked();

protected:
    // Two options of a dialog may share a mnemonic ("&No compression", "&Normal"): the key then
    // only moves the focus between them, and the option that gets it is selected, as on Windows.
    void focusInEvent(QFocusEvent* e) override;

private:
    bool wasChecked_ = false;
    bool reacting_ = false;
};

// 3-D frame with a caption; holds other controls.
class Frame3D : public QGroupBox {
    Q_OBJECT
public:
    explicit Frame3D(QWidget* parent = nullptr);
    explicit Frame3D(const QString& caption, QWidget* parent = nullptr);
    QString caption() const { return title(); }
    void setCaption(const QString& c) { setTitle(c); }
};

// 3-D panel: a bevelled area with an optional caption, a container for other controls, and a
// percentage bar ("flood") that fills the inside as floodPercent goes from 0 to 100.
class Panel3D : public QFrame {
    Q_OBJECT
public:
    enum class Bevel { None, Inset, Raised };
    enum class Flood { None = 0, LeftToRight = 1, RightToLeft = 2, TopToBottom = 3,
                       BottomToTop = 4 };

    explicit Panel3D(QWidget* parent = nullptr);
    explicit Panel3D(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& c);
    Qt::Alignment alignment() const { return align_; }
    void setAlignment(Qt::Alignment a);

    Bevel bevelOuter() const { return outer_; }
    void setBevelOuter(Bevel b);
    Bevel bevelInner() const { return inner_; }
    void setBevelInner(Bevel b);
    int bevelWidth() const { return bevelWidth_; }

    Flood floodType() const { return flood_; }
    void setFloodType(Flood f);
    // 0..100 (clamped); repaints at once so a long copy shows its progress.
    int floodPercent() const { return percent_; }
    void setFloodPercent(int percent);
    QColor floodColor() const { return floodColor_; }
    void setFloodColor(const QColor& c);
    // Whether the percentage is written in the middle of the bar (default yes).
    bool floodShowPct() const { return showPct_; }
    void setFloodShowPct(bool show);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString caption_;
    Qt::Alignment align_ = Qt::AlignCenter;
    Bevel outer_ = Bevel::Raised;
    Bevel inner_ = Bevel::None;
    int bevelWidth_ = 1;
    Flood flood_ = Flood::None;
    int percent_ = 0;
    QColor floodColor_ = QColor(0, 0, 160);
    bool showPct_ = true;
};

}  // namespace controls
