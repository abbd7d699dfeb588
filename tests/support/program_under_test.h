#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

namespace spotmira::testing {

// The built program `name` as a test starts it: a link (or copy) in `folder` under a name of
// this test process's own, with the summary program beside it. Spotmira numbers itself by
// the running copies of its own name, so the copy a test starts is instance 1 whatever other
// Spotmira runs on the machine, and copies the test starts side by side still count each
// other. Empty when it cannot be made.
inline QString programUnderTest(const QString &folder,
                                const QString &name = QStringLiteral("Spotmira"))
{
    const QDir built(qEnvironmentVariable("SPOTMIRA_BIN_DIR"));
    const QDir target(folder);
    const auto place = [](const QString &from, const QString &to) {
        if (QFile::exists(to))
            return true;
        return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) ==
                   0 ||
               QFile::copy(from, to);
    };
    const QString summary = QStringLiteral("Spotmira_summary");
    if (!place(built.filePath(summary), target.filePath(summary)))
        return {};
    const QString own =
        name == summary
            ? target.filePath(summary)
            : target.filePath(
                  QStringLiteral("%1-test%2").arg(name).arg(QCoreApplication::applicationPid()));
    return place(built.filePath(name), own) ? own : QString();
}

// Whether process `pid` has a handler of its own for signal `signalNumber` (its "SigCgt" mask
// in /proc): a program is ready to close on a signal once it catches it.
inline bool catchesSignal(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong caught = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (caught >> (signalNumber - 1) & 1) != 0;
        }
    }
    return false;
}

} // namespace spotmira::testing
