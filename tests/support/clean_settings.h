#pragma once

#include <QSettings>

namespace spotmira::testing {

// Every window test starts from an empty settings store.
inline void clearStoredSettings()
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
    store.clear();
    store.sync();
}

} // namespace spotmira::testing
