/*
 * Turns the outcomes of fetches, address lookups, file writes, alerts, e-mails, pushes and program
 * starts into one line of status text, and picks the colour and hint of a lamp. Each event method
 * of the class replaces or removes only its own stored message, so the events may come in any
 * order and a success in one area leaves another's failure standing. The text is put together from
 * those messages when it is asked for. The lamp function keeps no state and works from its
 * arguments alone.
 */
#include "view/status_line.h"

#include "platform/date_time_text.h"
#include "platform/plain_text.h"

#include <QFileInfo>
#include <QStringList>

namespace spotmira {

LampLook lampLook(bool fetching, bool lookingUp, bool addressUsable, const QString &failure)
{
    LampLook look;
    look.hint = QStringLiteral("Light green when polling WSPRNET, dark green when testing WWW, "
                               "red when the last address lookup or fetch failed");
    look.visible = true;
    if (fetching) {
        look.colour = QColor(0, 255, 0);
    } else if (lookingUp) {
        // Tested before the failure, so a new lookup shows dark green even while the last failure
        // is still passed in.
        look.colour = QColor(0, 128, 0);
    } else if (!addressUsable || !failure.isEmpty()) {
        // An unusable address turns the lamp red even with an empty failure; the hint then gets no
        // "Now red" line.
        look.colour = QColor(255, 0, 0);
        if (!failure.isEmpty())
            look.hint += QStringLiteral("\nNow red: ") + withoutControlCharacters(failure);
    } else {
        look.visible = false;
    }
    return look;
}

void StatusLine::fetchSucceeded(const QTime &at, qsizetype spots, const QString &source,
                                const QString &wsprnetFailure)
{
    m_fetchFailed = false;
    // The source goes in last, so a "%1" within it is not taken for a place marker.
    m_fetch = QStringLiteral("Fetched at %1 UTC: %2 spots from %3")
                  .arg(DateTimeText::longTime(at))
                  .arg(spots)
                  .arg(source);
    if (!wsprnetFailure.isEmpty())
        m_fetch +=
            QStringLiteral(" (WSPRnet failed: %1)").arg(withoutControlCharacters(wsprnetFailure));
}

void StatusLine::fetchFailed(const QTime &at, const QString &reason, const QTime &nextTry)
{
    m_fetchFailed = true;
    m_fetch = QStringLiteral("Fetch failed at %1 UTC: %2; next try %3 UTC")
                  .arg(DateTimeText::longTime(at), withoutControlCharacters(reason),
                       DateTimeText::longTime(nextTry));
}

void StatusLine::lookupFinished(const QString &failure)
{
    // A lookup that succeeds passes an empty failure, which removes the earlier message.
    m_lookup = failure.isEmpty()
                   ? QString()
                   : QStringLiteral("Address lookup failed: ") + withoutControlCharacters(failure);
}

void StatusLine::fetchWaiting(const QString &reason)
{
    // Stays in the text until a later call replaces it; an empty reason takes it out.
    m_waiting = reason;
}

void StatusLine::fileWritten(const QString &fileName, const QString &error)
{
    if (error.isEmpty())
        m_fileErrors.remove(fileName);
    else
        m_fileErrors.insert(fileName, error);
}

void StatusLine::alertAnnounced(const QTime &at, const QString &alert)
{
    m_alert = QStringLiteral("Alert at %1 UTC: %2")
                  .arg(DateTimeText::longTime(at), withoutControlCharacters(alert));
}

void StatusLine::emailFailed(const QTime &at, const QString &error)
{
    m_email = error.isEmpty()
                  ? QString()
                  : QStringLiteral("E-mail failed at %1 UTC: %2")
                        .arg(DateTimeText::longTime(at), withoutControlCharacters(error));
}

void StatusLine::pushFinished(const QTime &at, const QString &channel, const QString &error)
{
    // Kept per channel: a success on one channel does not hide another's failure, and a repeated
    // failure replaces the earlier one.
    if (error.isEmpty())
        m_pushErrors.remove(channel);
    else
        m_pushErrors.insert(channel, QStringLiteral("Push to %1 failed at %2 UTC: %3")
                                         .arg(channel, DateTimeText::longTime(at),
                                              withoutControlCharacters(error)));
}

void StatusLine::startFailed(const QString &program, const QString &file)
{
    m_start = program.isEmpty()
                  ? QString()
                  : QStringLiteral("Could not start %1 to open %2")
                        .arg(withoutControlCharacters(program), withoutControlCharacters(file));
}

QString StatusLine::text() const
{
    QStringList parts;
    if (!m_lookup.isEmpty())
        parts << m_lookup;
    if (!m_waiting.isEmpty())
        parts << m_waiting;
    if (!m_fetch.isEmpty())
        parts << m_fetch;
    if (!m_reach.isEmpty())
        parts << m_reach;
    // The errors are keyed by the name given at writing, but only its last part is shown:
    // "data/a.txt" appears as "a.txt".
    for (auto it = m_fileErrors.cbegin(); it != m_fileErrors.cend(); ++it)
        parts
            << QStringLiteral("Not saved: %1: %2").arg(QFileInfo(it.key()).fileName(), it.value());
    if (!m_email.isEmpty())
        parts << m_email;
    parts << m_pushErrors.values();
    if (!m_start.isEmpty())
        parts << m_start;
    if (!m_alert.isEmpty())
        parts << m_alert;
    // Empty messages were left out above, so no separator stands alone; with nothing to tell the
    // result is empty.
    return parts.join(QStringLiteral(" | "));
}

} // namespace spotmira
