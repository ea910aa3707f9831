#pragma once
// "Zelkora" (Zipfix): repairs a damaged ZIP archive or self-extracting program file with
// PKZIPFIX, and tests an archive with PKUNZIP. Opened from the main window's "&Zelkora", made
// anew each time. PKZIPFIX writes "pkfixed.zip" in the current directory: the destination
// directory is made current for the run and the file is renamed to the name in Text2.
#include "archtools/two_panel_form.h"

namespace archtools {

class Zipfix : public TwoPanelForm {
    Q_OBJECT
public:
    Zipfix();

    controls::CommandButton* Command5;   // "&Test file"

    void fixClicked();    // "&Fix file"
    void testClicked();   // "&Test file"

protected:
    void sourceClicked(const QString& name) override;
    QString deleteFailedText(const QString& dir, const QString& name) const override;

private:
    // The name checks and the questions (a "pkfixed.zip" left from before is deleted on OK; a
    // file of the name in Text2 is asked about whether it is highlighted or not); false when
    // the run stops. *replace: the user agreed to replace the file named in Text2.
    bool readyToFix(bool* replace);
    // This run's "pkfixed.zip" (code 0 only; not the file `before` stamps) gets the name in
    // Text2. The code of the table: kFixDone when it did, 0 when the run wrote nothing, 1 when
    // the rename failed.
    int placeOutput(int code, bool replace, const std::optional<FileStamp>& before);
};

}  // namespace archtools
