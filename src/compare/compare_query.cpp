/*
 * Tidies and checks a query before it is run. normalised trims the names and puts calls in upper
 * case; failure returns the first reason found against the query, or an empty text. failure trims
 * for itself, so it can be asked of a query that was not normalised as well.
 */
#include "compare/compare_query.h"

namespace spotmira {

bool isCallText(const QString &text)
{
    if (text.size() < 3 || text.size() > 20)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
              u == u'/'))
            return false;
    }
    return true;
}

CompareQuery CompareQuery::normalised() const
{
    CompareQuery query = *this;
    query.a = a.trimmed();
    query.b = b.trimmed();
    if (mode != CompareMode::Receivers) {
        query.a = query.a.toUpper();
        query.b = query.b.toUpper();
    }
    return query;
}

QString CompareQuery::failure() const
{
    const QString what =
        mode == CompareMode::Receivers ? QStringLiteral("receiver") : QStringLiteral("call");
    for (const QString *side : {&a, &b}) {
        if (side->trimmed().isEmpty())
            return QStringLiteral("Enter the %1 of A and of B.").arg(what);
        if (mode != CompareMode::Receivers && !isCallText(side->trimmed()))
            return QStringLiteral("\"%1\" is not a call: 3 to 20 letters, digits or \"/\".")
                .arg(side->trimmed());
    }
    // Case does not count for receivers either: ids that differ only in case are refused as the
    // same.
    if (a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0)
        return QStringLiteral("A and B are the same %1: enter two.").arg(what);
    // An empty range, with both ends equal, is refused too.
    if (to <= from)
        return QStringLiteral("The range ends before it begins.");
    return {};
}

} // namespace spotmira
