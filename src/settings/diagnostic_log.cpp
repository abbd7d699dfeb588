/*
 * Appends a time-stamped line to the log file of the run context, opening and closing the file at
 * each call, so no handle or buffer outlives a write.
 */
#include "settings/diagnostic_log.h"

#include "platform/clock.h"
#include "platform/date_time_text.h"
#include "platform/plain_text.h"
#include "spots/run_context.h"

#include <QFile>

namespace spotmira {

void DiagnosticLog::write(const QString &message) const
{
    // Tested at every call, as for every other option.
    if (!m_context.hasOption(QStringLiteral("/log")))
        return;

    QFile file(m_context.diagnosticLogFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line = DateTimeText::stamp(m_clock.nowLocal()) + QLatin1Char(' ') +
                         withoutControlCharacters(message) + QStringLiteral("\r\n");
    // Characters that Latin-1 lacks are lost here, usually turned into question marks.
    file.write(line.toLatin1());
    file.close();
}

} // namespace spotmira
