#pragma once

#include <QDate>
#include <QString>

namespace spotmira {

// A server's daily budget of queries, counted in a small file so that a restart, or another
// copy of the program in the same data folder, goes on counting where the last left off.
// The file holds one line, the UTC day and how many queries it has had ("2027-01-01 17");
// a new day starts again at none. Copies share the file under a lock file beside it.
class QueryBudget {
public:
    // wspr.live's published budget: about 1,000 queries a day before its answers are cut.
    static constexpr int PublishedDailyQueries = 1000;
    static QString fileName() { return QStringLiteral("wspr-live-queries.txt"); }

    explicit QueryBudget(const QString &path, int daily = PublishedDailyQueries)
        : m_path(path), m_daily(daily)
    {
    }

    int daily() const { return m_daily; }
    // The queries `day` has had.
    int used(const QDate &day) const;
    // Counts one query of `day`'s; false with the reason in words when the day's budget is
    // spent or the count cannot be kept (then nothing may be sent).
    bool take(const QDate &day, QString *failure);

private:
    QString m_path;
    int m_daily;
};

} // namespace spotmira
