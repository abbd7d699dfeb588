#include "spots/data_files.h"

#include "spots/text_file.h"

namespace spotmira {

bool DataFiles::write(const QString &path, const QStringList &lines, QString *error)
{
    if (m_closed) {
        if (error)
            *error = QStringLiteral("the program is closing");
        return false;
    }
    QString failure;
    const bool ok = TextFile::writeLines(path, lines, &failure);
    if (error)
        *error = failure;
    emit written(path, failure);
    return ok;
}

} // namespace spotmira
