#pragma once

#include <QString>

#include <optional>

namespace spotmira {

// The input a source refused, counted, and told at most once a minute, so that a hostile or
// broken sender cannot flood the state line and the log.
class RefusalTally {
public:
    static constexpr qint64 ToldEverySeconds = 60;

    void refuse(QString reason)
    {
        ++m_total;
        ++m_untold;
        m_last = std::move(reason);
    }
    qint64 total() const { return m_total; }

    // The report due at `nowSeconds`: "<what>: N <things> refused since the last report (the
    // last: ...); M refused in all"; none when nothing new was refused or the last report is
    // less than a minute old.
    std::optional<QString> due(qint64 nowSeconds, const QString &what, const QString &things)
    {
        if (m_untold == 0 || (m_toldAt != 0 && nowSeconds - m_toldAt < ToldEverySeconds))
            return std::nullopt;
        m_toldAt = nowSeconds;
        const QString told =
            QStringLiteral("%1: %2 %3 refused since the last report (the last: %4); %5 refused "
                           "in all")
                .arg(what)
                .arg(std::exchange(m_untold, 0))
                .arg(things, m_last)
                .arg(m_total);
        return told;
    }

private:
    qint64 m_total = 0;
    qint64 m_untold = 0;
    QString m_last;
    qint64 m_toldAt = 0;
};

} // namespace spotmira
