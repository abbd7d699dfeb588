#pragma once

// Two spots compared in everything a reader can ask of them: the line, the cells by place,
// the fields by meaning, the mode and every number with whether it was read.
#include "spots/spot.h"

#include <QString>

namespace spotmira::testing {

// The first thing in which `a` and `b` differ, by name; empty when they are alike.
inline QString spotDifference(const Spot &a, const Spot &b)
{
    if (a.line() != b.line())
        return QStringLiteral("line");
    if (a.source() != b.source())
        return QStringLiteral("source");
    if (a.understood() != b.understood())
        return QStringLiteral("understood");
    for (quint8 i = 0; i <= SpotFields::Count + 1; ++i) {
        // Views compared by place in the line too: a field is where the line holds it.
        const auto at = [](const Spot &spot, QStringView view) {
            return view.isEmpty() ? -1 : view.data() - spot.line().constData();
        };
        if (a.cell(i) != b.cell(i) || at(a, a.cell(i)) != at(b, b.cell(i)))
            return QStringLiteral("cell %1").arg(i);
        if (a.field(i) != b.field(i) || at(a, a.field(i)) != at(b, b.field(i)))
            return QStringLiteral("field %1").arg(i);
    }
    if (a.mode() != b.mode())
        return QStringLiteral("mode");
    if (a.time() != b.time())
        return QStringLiteral("time");
    if (a.megahertz() != b.megahertz())
        return QStringLiteral("megahertz");
    if (a.hertz() != b.hertz())
        return QStringLiteral("hertz");
    if (a.band() != b.band())
        return QStringLiteral("band");
    if (a.snr() != b.snr() || a.drift() != b.drift() || a.dbm() != b.dbm() || a.km() != b.km() ||
        a.miles() != b.miles())
        return QStringLiteral("numbers");
    return {};
}

} // namespace spotmira::testing
