#pragma once

#include <QString>

namespace spotmira {

// "1.0.0.0": the program's version, compiled in from the project version.
QString versionText();

// The window caption: program, version and the build date of the running executable.
QString versionCaption(const QString &executablePath);

} // namespace spotmira
