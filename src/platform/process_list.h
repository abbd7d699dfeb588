#pragma once

#include <QString>

namespace spotmira {

// The file name of the running program's own executable ("Spotmira").
QString ownExecutableName();

// Counts the running processes of this user whose executable has the given file name,
// ignoring letter case; this process counts too when its name matches. Returns 0 when the process
// table cannot be read. `procRoot` is the proc file system to read (tests may point elsewhere).
int countProcessesNamed(const QString &executableName,
                        const QString &procRoot = QStringLiteral("/proc"));

} // namespace spotmira
