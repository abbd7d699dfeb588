#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace spotmira::testing {

// Runs the process in another local zone until the end of the scope.
class LocalZone {
public:
    explicit LocalZone(const QByteArray &zone)
        : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace spotmira::testing
