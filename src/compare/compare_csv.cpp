/*
 * Turns a comparison's pairs into CSV text and writes that text to a file. text builds all the
 * bytes in memory first, and save writes them through a QSaveFile, so an existing file at the path
 * is replaced only when the commit succeeds.
 */
#include "compare/compare_csv.h"

#include "export/csv_export.h"
#include "history/history_spot.h"

#include <QDateTime>
#include <QSaveFile>

#include <cmath>

namespace spotmira::CompareCsv {

namespace {

QByteArray cell(const QString &text)
{
    return csvCell(text).toUtf8();
}

} // namespace

QByteArray text(const CompareResult &result, bool raw)
{
    QByteArray out = "time,band,other end,grid,km,bearing,SNR A,SNR B,power A,power B,"
                     "difference\n";
    // Room for about 72 bytes a line, to spare repeated growth; longer lines still fit.
    out.reserve(out.size() + result.pairs.size() * 72);
    for (const ComparePair &pair : result.pairs) {
        out += QDateTime::fromSecsSinceEpoch(pair.time, Qt::UTC)
                   .toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                   .toLatin1();
        out += ',' + cell(HistoryBand::label(pair.band)) + ',' + cell(pair.other) + ',' +
               cell(pair.otherGrid) + ',' + QByteArray::number(pair.km) + ',';
        // No bearing leaves the cell empty, so the columns stay in place. The remainder turns a
        // rounded 360 into 0: 359.7 is written as 0.
        if (pair.bearing)
            out += QByteArray::number(std::lround(*pair.bearing) % 360);
        out += ',' + QByteArray::number(pair.snrA) + ',' + QByteArray::number(pair.snrB) + ',' +
               QByteArray::number(pair.powerA) + ',' + QByteArray::number(pair.powerB) + ',' +
               QByteArray::number(pair.difference(result.query.mode, raw)) + "\n";
    }
    return out;
}

QString save(const QString &path, const CompareResult &result, bool raw)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = text(result, raw);
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    return file.commit() ? QString() : file.errorString();
}

} // namespace spotmira::CompareCsv
