#pragma once

#include <QString>

namespace spotmira {

// The index-th field of `text`, counted from 1, where fields are separated by `separator`.
// Index 0 and a field beyond the last give the empty text; the text after the last
// separator is the last field; blanks are kept and there is no quoting.
QString ExtractField(const QString &text, QChar separator, quint8 index);

} // namespace spotmira
