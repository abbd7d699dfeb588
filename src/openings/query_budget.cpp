/*
 * Keeps a count of one day's queries in a file and refuses more once the daily limit is reached.
 * `take` reads, checks and rewrites the count under a lock, while `used` only reads it.
 */
#include "openings/query_budget.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>

namespace spotmira {

namespace {

int usedIn(const QString &path, const QDate &day)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readLine(64).trimmed().split(' ');
    // A line for another day counts as none: "2027-01-01 17" gives 0 when asked about 2027-01-02.
    if (fields.size() != 2 ||
        QDate::fromString(QString::fromLatin1(fields.at(0)), Qt::ISODate) != day)
        return 0;
    bool ok = false;
    const int count = fields.at(1).toInt(&ok);
    return ok && count > 0 ? count : 0;
}

} // namespace

int QueryBudget::used(const QDate &day) const
{
    return usedIn(m_path, day);
}

bool QueryBudget::take(const QDate &day, QString *failure)
{
    // Held until return, so two copies cannot both read 17 and both write 18.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(5000)) {
        *failure = QStringLiteral("the count of today's queries (%1) is locked by another copy")
                       .arg(m_path);
        return false;
    }
    const int count = usedIn(m_path, day);
    // With a limit of 1000, a count of 999 passes and is stored as 1000; the next call is refused.
    if (count >= m_daily) {
        *failure = QStringLiteral("today's budget of %1 queries is spent (the count starts "
                                  "again at 00:00 UTC)")
                       .arg(m_daily);
        return false;
    }
    // The old file is replaced only by `commit`, so a failed write leaves the previous count.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(day.toString(Qt::ISODate).toLatin1() + ' ' + QByteArray::number(count + 1) +
                   '\n') < 0 ||
        !file.commit()) {
        *failure = QStringLiteral("the count of today's queries cannot be kept in %1: %2")
                       .arg(m_path, file.errorString());
        return false;
    }
    return true;
}

} // namespace spotmira
