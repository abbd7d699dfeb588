#pragma once

#include <QString>

namespace spotmira {

// The path of a companion program: looked for in the working folder, then beside the
// running program. Empty when neither holds an executable file of that name.
QString findCompanionProgram(const QString &fileName);

} // namespace spotmira
