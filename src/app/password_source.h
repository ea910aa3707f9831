#pragma once
// Where an unattended run takes its password from: never the command line (every user sees
// every process's arguments), but a private file or the terminal.
#include <QString>
#include <optional>

namespace app {

// The first line of the file at `hostPath`, without its line end. The file must be a regular
// file of this user that nobody else may read or write (mode 0600 or 0400); anything else gives
// nothing and *error says why.
std::optional<QString> ReadPasswordFile(const QString& hostPath, QString* error);

// One line of standard input. On a terminal the prompt goes to standard error and the typing is
// not echoed; `twice` asks again and refuses two different answers. An empty line or the end
// of the input gives nothing and *error says why.
std::optional<QString> AskPassword(bool twice, QString* error);

}  // namespace app
