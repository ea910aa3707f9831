#pragma once
// "ZIP => EXE" (Zip2exe): turns a ZIP archive into a self-extracting program file with ZIP2EXE,
// or such a program file back into a ZIP archive ("EXE => ZIP"). Opened from the main window's
// "ZIP <=> &EXE", made anew each time (so it starts in "&ZIP => EXE").
#include "archtools/two_panel_form.h"

namespace archtools {

class Zip2exe : public TwoPanelForm {
    Q_OBJECT
public:
    Zip2exe();

    controls::Option3D* Option3D1;   // "&ZIP => EXE"
    controls::Option3D* Option3D2;   // "&EXE => ZIP"

    bool toZip() const { return Option3D2->value(); }
    // The extension the destination must have: ".exe" or ".zip".
    QString extension() const;

    void modeClicked();    // either option button
    void runClicked();     // "&Make EXE" / "&Make ZIP"

protected:
    void sourceClicked(const QString& name) override;
    QString deleteFailedText(const QString& dir, const QString& name) const override;

private:
    // The name checks and the questions; false when the run stops.
    bool readyToRun();
};

}  // namespace archtools
