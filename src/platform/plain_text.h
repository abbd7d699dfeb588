#pragma once

#include <QString>

namespace spotmira {

// The text with every control character (C0, DEL and C1: line breaks, NUL, escapes)
// turned into a blank, so that text from the network can neither cut nor add a line.
QString withoutControlCharacters(QString text);

// Whether every character is plain ASCII (below 0x80).
bool isAsciiText(QStringView text);

} // namespace spotmira
