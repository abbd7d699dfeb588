#pragma once

#include <QString>

namespace spotmira {

class Clock;
struct RunContext;

// The append-only diagnostic log, written only when the command line holds "/log".
// Each line is opened, written and closed at once, so it is on disk when write returns.
class DiagnosticLog {
public:
    DiagnosticLog(const RunContext &context, const Clock &clock)
        : m_context(context), m_clock(clock)
    {
    }

    // Appends "<local time stamp> <message>" and CR LF. A log that cannot be written is
    // skipped silently: no caller can do anything about it.
    void write(const QString &message) const;

private:
    const RunContext &m_context;
    const Clock &m_clock;
};

} // namespace spotmira
