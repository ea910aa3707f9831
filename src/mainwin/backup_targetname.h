#pragma once
// The archive-name dialog "Enter target filename": asked by the backup job when the archive
// name of the backup panel cannot be used. Built anew each time it is shown.
#include "controls/controls.h"

namespace mainwin {

class FormTargetName : public controls::Form {
    Q_OBJECT
public:
    // `sourceDir` gives the proposal (see core::proposeArchiveName).
    explicit FormTargetName(const QString& sourceDir);

    controls::Label* Label1;
    controls::TextBox* Text1;
    controls::CommandButton* Command1;   // "C&ontinue"
    controls::CommandButton* Command2;   // "&Cancel"

    // The usable name "C&ontinue" accepted; empty when the dialog was cancelled or closed.
    QString acceptedName() const { return accepted_; }

    void continueClicked();
    void cancelClicked();

private:
    void selectStem();

    QString accepted_;
};

// Shows the dialog modally over `opener`; the accepted name, or empty.
QString AskTargetFilename(QWidget* opener, const QString& sourceDir);

}  // namespace mainwin
