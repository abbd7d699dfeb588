#pragma once

#include <QObject>
#include <QStringList>

namespace spotmira {

// Every rewrite of a data file goes through here, so that each is reported the same way: a
// failure shows in the status line and the log until a later write of the same file works.
class DataFiles : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Rewrites the file whole and atomically; false (with `error`) when it could not be.
    bool write(const QString &path, const QStringList &lines, QString *error = nullptr);
    // After the closing steps nothing more is written.
    void close() { m_closed = true; }
    bool isClosed() const { return m_closed; }

signals:
    // An empty error: the file was written.
    void written(const QString &path, const QString &error);

private:
    bool m_closed = false;
};

} // namespace spotmira
