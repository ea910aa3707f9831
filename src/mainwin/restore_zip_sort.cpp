/*
 * Builds the sort dialog and keeps its buttons in step with core::session().zipSort. One table,
 * options(), pairs each button with an order: sortOrder() reads it from button to order,
 * selectSortOrder() from order to button. The constructor shows the stored order first and
 * connects the buttons afterwards; from then on a click writes the session at once, so OK has
 * nothing left to store.
 */
#include "mainwin/restore_zip_sort.h"

namespace mainwin {

using controls::setTwipsGeometry;

Form8::Form8() {
    setCaption(QStringLiteral("ZIP"));
    setTwipsSize(3000, 3600);
    QWidget* b = body();
    Label1 = new controls::Label(QStringLiteral("Sort by:"), b);
    Option3D7 = new controls::Option3D(QStringLiteral("N&o sorting"), b);
    Option3D6 = new controls::Option3D(QStringLiteral("&Percentage"), b);
    Option3D5 = new controls::Option3D(QStringLiteral("&Size"), b);
    Option3D4 = new controls::Option3D(QStringLiteral("&Name"), b);
    Option3D3 = new controls::Option3D(QStringLiteral("&Extension"), b);
    Option3D2 = new controls::Option3D(QStringLiteral("&Date"), b);
    Option3D1 = new controls::Option3D(QStringLiteral("&Checksum"), b);
    Command1 = new controls::CommandButton(QStringLiteral("&OK"), b);
    int top = 120;
    setTwipsGeometry(Label1, 240, top, 2400, 270);
    for (controls::Option3D* o :
         {Option3D7, Option3D6, Option3D5, Option3D4, Option3D3, Option3D2, Option3D1}) {
        // Seven steps of 330 from 120 put the last option at 2430 and the OK button at 2880.
        top += 330;
        setTwipsGeometry(o, 360, top, 2280, 300);
    }
    setTwipsGeometry(Command1, 840, top + 450, 1320, 390);
    // Comes before the connections below, so showing the stored order does not write it back.
    selectSortOrder(core::session().zipSort);
    // The choice is an option of the run.
    for (controls::Option3D* o :
         {Option3D7, Option3D6, Option3D5, Option3D4, Option3D3, Option3D2, Option3D1})
        connect(o, &controls::Option3D::clicked, this,
                [this] { core::session().zipSort = sortOrder(); });

    connect(Command1, &QPushButton::clicked, this, &Form8::okClicked);
    trimSystemMenu();
    centerForm();
}

std::array<std::pair<controls::Option3D*, core::ZipSort>, 7> Form8::options() const {
    using core::ZipSort;
    return {{{Option3D1, ZipSort::Checksum}, {Option3D2, ZipSort::Date},
             {Option3D3, ZipSort::Extension}, {Option3D4, ZipSort::Name},
             {Option3D5, ZipSort::Size}, {Option3D6, ZipSort::Percentage},
             {Option3D7, ZipSort::None}}};
}

// The first button in table order that is on decides.
core::ZipSort Form8::sortOrder() const {
    for (auto [option, sort] : options())
        if (option->value()) return sort;
    return core::ZipSort::None;
}

// Only switches a button on; an order missing from the table changes nothing.
void Form8::selectSortOrder(core::ZipSort order) {
    for (auto [option, sort] : options())
        if (sort == order) option->setValue(true);
}

// Hiding enables "Advanced functions:" again and gives it the focus.
void Form8::okClicked() { hide(); }

}  // namespace mainwin
