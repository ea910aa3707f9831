#pragma once
// Which program shows a file: the viewer table's rule for the file manager ("View file",
// Form39) and the rule for a member of an archive ("View file", Form36), and the command lines
// that hand a file to a viewer. Pure.
#include <QString>

#include "core/settings.h"

namespace filemgr {

inline constexpr const char* kRunFile = "Run file";

// The viewer for a file of the file manager, by its last three characters in lower case,
// starting from "Other files", every later match replacing an earlier one. The self-specified
// extension is compared with the text after the name's last "." (a one- or two-letter
// extension can match too).
QString ChooseViewer(const QString& fileName, const core::Settings& s);

// The caption of the first choice for an archive member: the viewer by the member's last three
// characters in upper case (the self-specified extension compared with the text after the
// last "."), or "Run file" for a program (EXE, COM).
QString ChooseMemberViewer(const QString& member, const core::Settings& s);

// True when a "." stands second, third or fourth from the end (the name has an extension).
bool HasExtension(const QString& name);
// The name with "." appended when it has no extension ("readme" → "readme.").
QString WithTrailingDot(const QString& name);

// "<program> <path>": the path quoted by the C run-time rule when it holds a blank, so that a
// foreign program receives it as one argument.
QString ViewerCommandLine(const QString& program, const QString& dosPath);
// A program path on its own, quoted the same way ("R&un", "Run file").
QString ProgramCommandLine(const QString& dosPath);

}  // namespace filemgr
