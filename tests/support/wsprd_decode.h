#pragma once

// A WSPR transmission made by WSJT-X's wsprsim and decoded by its real decoder, wsprd, which
// appends what it decodes to ALL_WSPR.TXT in `folder`. wsprd dates a decode by the .c2 file's
// name ("yymmdd_hhmm.c2", the slot's UTC date and time).
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace spotmira::testing {

inline const QString WsprsimProgram = QStringLiteral("/usr/bin/wsprsim");
inline const QString WsprdProgram = QStringLiteral("/usr/bin/wsprd");

inline bool wsprToolsInstalled()
{
    return QFile::exists(WsprsimProgram) && QFile::exists(WsprdProgram);
}

// Simulates `message` ("K1ABC FN42 37") at `snr` dB in the slot `slot` ("261215_1028") and
// decodes it into `folder`/ALL_WSPR.TXT; the failure in words, empty when it was decoded.
inline QString decodeWithWsprd(const QString &folder, const QString &slot, const QString &message,
                               int snr)
{
    QDir().mkpath(folder);
    const QString c2 = QDir(folder).filePath(slot + QStringLiteral(".c2"));
    const auto run = [&folder](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.setWorkingDirectory(folder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        const bool ended =
            process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
        return std::make_pair(ended ? process.exitCode() : -1, process.readAll());
    };
    // wsprsim ends with 1 even when it wrote its file: its file tells.
    run(WsprsimProgram,
        {QStringLiteral("-s"), QString::number(snr), QStringLiteral("-o"), c2, message});
    if (QFileInfo(c2).size() < 100000)
        return QStringLiteral("wsprsim wrote no transmission to %1").arg(c2);
    const auto [status, output] = run(WsprdProgram, {QStringLiteral("-a"), folder, c2});
    if (status != 0)
        return QStringLiteral("wsprd did not decode %1: %2")
            .arg(c2, QString::fromLocal8Bit(output));
    return {};
}

} // namespace spotmira::testing
