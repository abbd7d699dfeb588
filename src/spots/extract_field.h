#pragma once

#include <QString>
#include <QStringView>

#include <span>

namespace spotmira {

// The index-th field of `text`, counted from 1, where fields are separated by `separator`.
// Index 0 and a field beyond the last give the empty text; the text after the last
// separator is the last field; blanks are kept and there is no quoting.
QString ExtractField(const QString &text, QChar separator, quint8 index);

// The first fields.size() fields of `text` in one pass, fields[i] being what
// ExtractField gives for index i + 1, as views into `text`.
void SplitFields(QStringView text, QChar separator, std::span<QStringView> fields);

} // namespace spotmira
