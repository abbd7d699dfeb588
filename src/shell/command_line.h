#pragma once

#include <QString>
#include <QStringList>

namespace spotmira {

// Options are found by a case-sensitive search anywhere in the command line text; there is
// no tokenising, so an option is also found inside a longer one or inside a value.
namespace CommandLine {

// Every argument after the program path, each preceded by one blank.
QString joinArguments(const QStringList &argumentsWithProgram);

// The "/texteditor=" value: the whole rest of the command line, without surrounding
// quotes; empty when the option is absent or its value is blank.
QString textEditor(const QString &commandLineText);

// The "/mycall=" value, cut at the first blank (or, without one, the first "/"), trimmed
// and in upper case; empty when absent.
QString myCall(const QString &commandLineText);

// A call sign typed elsewhere (the setup panel's "My call"), read by the same rule as the
// "/mycall=" value; letters and digits only remain, so it is safe in a file name.
QString callSignFrom(const QString &text);

// The call sign in effect: the "/mycall=" value, else the setup panel's "My call".
QString callSignInEffect(const QString &commandLineText, const QString &setupCall);

// The band of the band options ("/2" ... "/432"), the last match in the fixed order
// winning; empty when none is given.
QString band(const QString &commandLineText);

} // namespace CommandLine

} // namespace spotmira
