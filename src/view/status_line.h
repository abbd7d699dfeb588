#pragma once

#include <QColor>
#include <QMap>
#include <QString>
#include <QTime>

namespace spotmira {

// How the connectivity lamp looks: light green while the listing is fetched, dark green
// while the address is looked up, red after a failure (the hint says why), hidden when all
// is well.
struct LampLook {
    QColor colour; // invalid: the button face
    bool visible = false;
    QString hint;
};
LampLook lampLook(bool fetching, bool lookingUp, bool addressUsable, const QString &failure);

// What the window's status line says: how the last fetch went (a failure stays until the
// next success), why the last address lookup failed, every file that could not be written
// (until a later write of it succeeds) and the newest alert. Texts from the network lose
// their control characters. Every time given is UTC and is shown with "UTC".
class StatusLine {
public:
    // `source` names where the spots came from; `wsprnetFailure` says why WSPRnet failed
    // when wspr.live stood in for it.
    void fetchSucceeded(const QTime &at, qsizetype spots, const QString &source,
                        const QString &wsprnetFailure = {});
    void fetchFailed(const QTime &at, const QString &reason, const QTime &nextTry);
    void lookupFinished(const QString &failure);
    // Why fetches wait (no network, no public address yet); empty once they can run.
    void fetchWaiting(const QString &reason);
    // An empty error clears the file's entry.
    void fileWritten(const QString &fileName, const QString &error);
    void alertAnnounced(const QTime &at, const QString &alert);
    // An empty error clears the last e-mail failure.
    void emailFailed(const QTime &at, const QString &error);

    // A push channel's last send: an empty error clears the channel's failure.
    void pushFinished(const QTime &at, const QString &channel, const QString &error);

    // A program that could not be started for the user; empty when the last one started.
    void startFailed(const QString &program, const QString &file);
    // How many of the receiver's decodes reached WSPRnet; empty without decodes.
    void reachCounted(const QString &text) { m_reach = text; }

    bool hasFetchFailure() const { return m_fetchFailed; }
    QString text() const;

private:
    QString m_fetch;
    bool m_fetchFailed = false;
    QString m_lookup;
    QMap<QString, QString> m_fileErrors;
    QString m_alert;
    QString m_email;
    // The failed push channels (shown without their secrets) and why.
    QMap<QString, QString> m_pushErrors;
    QString m_start;
    QString m_waiting;
    QString m_reach;
};

} // namespace spotmira
