#pragma once

#include <QString>

namespace spotmira {

// Where the data files go. A menu or desktop starts a program in the home folder or in
// "/", where its logs and reports would litter the home folder or cannot be written: then
// the data folder is "Spotmira" in `xdgDataHome` (empty: "~/.local/share"). Started from
// any other folder, that working folder is the data folder.
QString dataFolderFor(const QString &workingFolder, const QString &homeFolder,
                      const QString &xdgDataHome);

// Whether `folder` lies on a file system mounted read-only (statvfs's ST_RDONLY): files
// opened there earlier may still write, but nothing new can be made.
bool isOnReadOnlyMount(const QString &folder);

// Makes the data folder for this process's working folder, home and XDG_DATA_HOME the
// working folder, creating it when missing. Returns an error text, empty on success.
QString enterDataFolder();

} // namespace spotmira
