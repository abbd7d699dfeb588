#pragma once

#include <QIcon>
#include <QString>

namespace spotmira {

// The icon that the program's desktop entry names ("spotmira", "spotmira-summary"),
// drawn from the same SVG that is installed with it, at the sizes window managers ask for.
QIcon desktopIcon(const QString &iconName);

} // namespace spotmira
