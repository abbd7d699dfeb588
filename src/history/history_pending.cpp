/*
 * Turns spots into a tab-separated text file and back, one spot a line behind a fixed first line.
 * Writing escapes the text cells so that a split at tabs and line ends finds the fields again;
 * reading splits first and unescapes the cells afterwards. Every number read is held to a range,
 * and a line that fails a check is dropped by itself, while a wrong first line refuses the whole
 * file. The band is not written: it is worked out anew from the frequency.
 */
#include "history/history_pending.h"

#include <QFile>
#include <QSaveFile>

#include <optional>

namespace spotmira::HistoryPending {

namespace {

const QByteArray Heading = QByteArrayLiteral("Spotmira pending history spots 1");
// Has to equal the number of cells write() joins into a line; a line with more or fewer is counted
// as bad.
constexpr qsizetype Fields = 11;

// Calls and grids come from the network: a tab, line end or backslash in one is escaped.
QByteArray escaped(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // The backslash goes first: done last, it would double the one just written for a tab, and the
    // tab would come back as a backslash and a t.
    return bytes.replace('\\', "\\\\")
        .replace('\t', "\\t")
        .replace('\n', "\\n")
        .replace('\r', "\\r");
}

QString unescaped(const QByteArray &cell)
{
    QByteArray text;
    text.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        char c = cell.at(i);
        // A backslash that ends the cell stands for itself; before a character other than t, n or
        // r it is dropped, which is how a doubled one comes back single.
        if (c == '\\' && i + 1 < cell.size()) {
            c = cell.at(++i);
            c = c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        }
        text += c;
    }
    return QString::fromUtf8(text);
}

std::optional<HistorySpot> spotOf(const QByteArray &line)
{
    const QList<QByteArray> cells = line.split('\t');
    if (cells.size() != Fields)
        return std::nullopt;
    bool ok = true;
    const auto number = [&ok](const QByteArray &cell, qint64 low, qint64 high) {
        bool read = false;
        const qint64 value = cell.toLongLong(&read);
        // Once false, `ok` stays false, so one test after the last number covers them all.
        ok = ok && read && value >= low && value <= high;
        return value;
    };
    HistorySpot spot;
    spot.time = number(cells[0], 0, 253402300799LL);
    spot.txSign = unescaped(cells[1]);
    spot.txLoc = unescaped(cells[2]);
    spot.rxSign = unescaped(cells[3]);
    spot.rxLoc = unescaped(cells[4]);
    spot.hertz = number(cells[5], 0, 1'000'000'000'000LL);
    spot.snr = int(number(cells[6], -999, 999));
    spot.drift = int(number(cells[7], -999, 999));
    spot.power = int(number(cells[8], -999, 999));
    spot.distance = int(number(cells[9], 0, 100000));
    const qint64 source = number(cells[10], 0, LastSpotSource);
    if (!ok || spot.txSign.isEmpty() || spot.rxSign.isEmpty())
        return std::nullopt;
    spot.source = SpotSource(source);
    // The band follows from the frequency by the band table of this program.
    spot.band = HistoryBand::codeOf(spot.hertz);
    return spot;
}

} // namespace

QString write(const QString &path, const QList<HistorySpot> &spots)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QByteArray text = Heading + '\n';
    for (const HistorySpot &spot : spots) {
        text += QByteArray::number(spot.time) + '\t' + escaped(spot.txSign) + '\t' +
                escaped(spot.txLoc) + '\t' + escaped(spot.rxSign) + '\t' + escaped(spot.rxLoc) +
                '\t' + QByteArray::number(spot.hertz) + '\t' + QByteArray::number(spot.snr) + '\t' +
                QByteArray::number(spot.drift) + '\t' + QByteArray::number(spot.power) + '\t' +
                QByteArray::number(spot.distance) + '\t' + QByteArray::number(int(spot.source)) +
                '\n';
    }
    // QSaveFile remembers a failed write and makes commit() fail, so the result is tested there.
    file.write(text);
    if (!file.commit())
        return file.errorString();
    return {};
}

QList<HistorySpot> read(const QString &path, QString *failure, qsizetype *skipped)
{
    QList<HistorySpot> spots;
    qsizetype bad = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *failure = file.errorString();
        return spots;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != Heading) {
        *failure = QStringLiteral("not a pending spots file");
        return spots;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        if (const std::optional<HistorySpot> spot = spotOf(lines.at(i)))
            spots << *spot;
        else
            ++bad;
    }
    // Set on this way out only: after a failure the caller's count keeps its value, and on success
    // `failure` stays as it was passed in.
    if (skipped)
        *skipped = bad;
    return spots;
}

} // namespace spotmira::HistoryPending
