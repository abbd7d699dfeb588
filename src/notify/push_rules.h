#pragma once

#include "notify/push_message.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTime>

#include <optional>

namespace spotmira {

// Which alerts a push channel takes and how many.
struct PushRules {
    // The kinds it takes; all of them by default.
    QSet<PushKind> kinds = allKinds();
    // The bands it takes ("6 m", "2 m"); every band when empty. An alert of no band (the
    // beacon watch, the own receivers) always passes.
    QStringList bands;
    // Quiet hours in local time, from `quietFrom` up to `quietTo`, across midnight when
    // `quietTo` comes first; none when either is invalid or they are equal.
    QTime quietFrom;
    QTime quietTo;
    // At most this many sends in any hour; 0 for no bound.
    int perHour = 0;

    static QSet<PushKind> allKinds();

    bool takes(const PushAlert &alert) const;
    bool isQuietAt(const QTime &local) const;

    // "22:00-07:00", or empty for none.
    QString quietText() const;
    // Reads "HH:mm-HH:mm"; false for any other text but an empty one.
    bool setQuietText(const QString &text);

    bool operator==(const PushRules &other) const = default;
};

// The rules of one channel applied to alerts as they come, by the program's clock: those the
// channel does not take or that come in its quiet hours are dropped; past the hourly bound
// they are held and counted, and told in one "and N more" message once the hour has room
// again.
class PushGate {
public:
    explicit PushGate(PushRules rules = {}) : m_rules(std::move(rules)) {}
    const PushRules &rules() const { return m_rules; }

    enum class Verdict { Send, NotTaken, Quiet, Held };
    // `nowLocal` is the local time of the program's clock. A Send is counted in the hour.
    Verdict offer(const PushAlert &alert, const QDateTime &nowLocal);
    // Once the hour has room again after alerts were held: the one message that tells them
    // (counted as a send), else nothing.
    std::optional<PushAlert> release(const QDateTime &nowLocal);
    int held() const { return m_held; }

private:
    bool hasRoom(const QDateTime &nowLocal);

    PushRules m_rules;
    // The times of the sends within the last hour, oldest first.
    QList<QDateTime> m_sent;
    int m_held = 0;
    PushAlert m_lastHeld;
};

} // namespace spotmira
