#pragma once
// The one seam through which every message box of the program goes.
//
// Style numbers as Windows gives them: icon = style & 0xF0 (16 stop, 32 question,
// 48 exclamation, 64 information), buttons = style & 0x0F (0 OK, 1 OK/Cancel,
// 3 Yes/No/Cancel, 4 Yes/No). Answers: 1 OK, 2 Cancel, 6 Yes, 7 No.
#include <QString>

namespace plat {

enum MsgAnswer { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class MessageBoxHandler {
public:
    virtual ~MessageBoxHandler() = default;
    virtual int show(const QString& text, int style, const QString& title) = 0;
};

// Installs a handler (nullptr = the real Qt boxes). Returns the previous one. A handler gets the
// text exactly as the program wrote it (lines joined by "\r") and the title that is shown
// ("Tolvane" when the caller gave none, "" when it asked for an empty title).
MessageBoxHandler* setMessageBoxHandler(MessageBoxHandler* handler);

// Shows a box. No title (a null QString, the default) shows the program name "Tolvane"; an
// empty but non-null title (QStringLiteral("")) is shown empty. Carriage returns in the text
// become line breaks.
int MsgBox(const QString& text, int style = 0, const QString& title = QString());

// The answer Escape gives for a style: Cancel, else No, else OK.
int escapeAnswer(int style);

}  // namespace plat
