/*
 * Builds the chart questions for a ClickHouse server, reads the answers into HistoryCharts, and
 * copies the local history store to a server. The charts come from three statements whose order
 * decides which reader takes each answer, and one failure among them empties the whole result. The
 * export creates the table if needed, finds out how far the server has got, then sends batches and
 * records its place after each accepted one. A batch that fails leaves the old place standing, and
 * the next export starts from there.
 */
#include "history/clickhouse_history.h"

#include "acquisition/wspr_live.h"
#include "history/clickhouse_answers.h"
#include "history/clickhouse_client.h"
#include "history/history_store.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace spotmira::ClickHouseHistory {

namespace {

const char *const Table = "wspr.rx";

QString subjectCondition(const HistoryQuery &query)
{
    switch (query.subject) {
    case HistorySubject::Transmitter:
        return QStringLiteral("tx_sign = ") + WsprLive::sqlString(query.call.toUpper());
    case HistorySubject::Reporter:
        return QStringLiteral("rx_sign = ") + WsprLive::sqlString(query.call.toUpper());
    case HistorySubject::Band:
        break;
    }
    // Both bounds are exclusive, as in bandExpression, so filtering by a band and naming a spot's
    // band agree. A band without a range is asked for as Other, which only the full expression can
    // tell.
    if (const auto range = HistoryBand::range(query.band))
        return QStringLiteral("frequency > %1 AND frequency < %2")
            .arg(range->first)
            .arg(range->second);
    return bandExpression() + QStringLiteral(" = %1").arg(HistoryBand::Other);
}

QByteArray escaped(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // The backslash goes first: done later, it would double the ones just added for tabs and
    // newlines. With a tab written as backslash and t, no text cell can end early and shift the
    // columns after it.
    return bytes.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n");
}

} // namespace

// multiIf gives the value of the first condition that holds, and its last argument when none does.
// The band is worked out from the frequency, not read from the table's band column, so the codes
// that come back are those readHourBandCounts and readPoints look up. A code without a range adds
// no arm.
QString bandExpression()
{
    QStringList arms;
    for (const int code : HistoryBand::codes()) {
        if (const auto range = HistoryBand::range(code))
            arms << QStringLiteral("frequency > %1 AND frequency < %2, %3")
                        .arg(range->first)
                        .arg(range->second)
                        .arg(code);
    }
    return QStringLiteral("multiIf(%1, %2)")
        .arg(arms.join(QStringLiteral(", ")))
        .arg(HistoryBand::Other);
}

QStringList chartQueries(const HistoryQuery &query)
{
    const QString where = QStringLiteral(" FROM %1 WHERE %2 AND time >= toDateTime(%3) AND "
                                         "time < toDateTime(%4) ")
                              .arg(QLatin1String(Table), subjectCondition(query))
                              .arg(query.from)
                              .arg(query.to);
    const QString hour = QStringLiteral("toUnixTimestamp(toStartOfHour(time, 'UTC')) AS hour");
    const QString partner = query.subject == HistorySubject::Reporter ? QStringLiteral("tx_sign")
                                                                      : QStringLiteral("rx_sign");
    // Each asks for no more rows than its chart draws.
    return {QStringLiteral("SELECT %1, %2 AS b, count()").arg(hour, bandExpression()) + where +
                QStringLiteral("GROUP BY hour, b ORDER BY hour, b LIMIT %1 FORMAT TabSeparated")
                    .arg(ClickHouseAnswers::hourBandLimit(query)),
            QStringLiteral("SELECT %1, max(distance), uniqExact(%2)").arg(hour, partner) + where +
                QStringLiteral("GROUP BY hour ORDER BY hour LIMIT %1 FORMAT TabSeparated")
                    .arg(ClickHouseAnswers::hoursOf(query)),
            QStringLiteral("SELECT toUnixTimestamp(time) AS t, snr, %1, tx_sign, rx_sign, "
                           "frequency, distance")
                    .arg(bandExpression()) +
                where +
                QStringLiteral("ORDER BY t DESC LIMIT %1 FORMAT TabSeparated")
                    .arg(HistoryCharts::MaxPoints)};
}

HistoryCharts charts(const ClickHouseClient &server, const HistoryQuery &query,
                     const std::atomic_bool *cancelled)
{
    HistoryCharts charts;
    charts.query = query;
    const QStringList queries = chartQueries(query);
    // The index ties each answer to its reader: 0 the hour and band counts, 1 the hourly figures,
    // 2 the points. A change of order in chartQueries must be made here too.
    for (qsizetype i = 0; i < queries.size(); ++i) {
        const ClickHouseAnswer answer = server.read(queries.at(i), cancelled);
        ClickHouseAnswers::Reading reading;
        if (answer.ok) {
            reading =
                i == 0
                    ? ClickHouseAnswers::readHourBandCounts(answer.body, query, charts.perHourBand)
                : i == 1 ? ClickHouseAnswers::readHourFigures(answer.body, query, charts.perHour)
                         : ClickHouseAnswers::readPoints(answer.body, query, charts.points);
        }
        if (!answer.ok || !reading.readable) {
            // Rows of earlier answers are thrown away too, so a failed result holds the query and
            // the reason but no half-filled charts.
            charts = HistoryCharts{};
            charts.query = query;
            charts.failure =
                answer.ok ? QStringLiteral("the server's answer is not readable") : answer.error;
            return charts;
        }
        charts.droppedRows += reading.dropped;
        charts.cut = charts.cut || reading.cut;
    }
    charts.prepare();
    return charts;
}

QString insertStatement()
{
    // The columns stand in the order appendTsvRow writes its cells; change both together. The
    // table's version column is not named, so ClickHouse fills in its default, an empty string.
    return QStringLiteral("INSERT INTO %1 (time, band, rx_sign, rx_loc, tx_sign, tx_loc, "
                          "distance, frequency, power, snr, drift) FORMAT TSV")
        .arg(QLatin1String(Table));
}

namespace {

void appendTsvRow(QByteArray &data, const HistorySpot &spot)
{
    data += QByteArray::number(spot.time) + '\t' + QByteArray::number(spot.band) + '\t' +
            escaped(spot.rxSign) + '\t' + escaped(spot.rxLoc) + '\t' + escaped(spot.txSign) + '\t' +
            escaped(spot.txLoc) + '\t' + QByteArray::number(spot.distance) + '\t' +
            QByteArray::number(spot.hertz) + '\t' + QByteArray::number(spot.power) + '\t' +
            QByteArray::number(spot.snr) + '\t' + QByteArray::number(spot.drift) + '\n';
}

} // namespace

QByteArray tsvRows(const QList<HistorySpot> &spots)
{
    QByteArray data;
    data.reserve(spots.size() * 80);
    for (const HistorySpot &spot : spots)
        appendTsvRow(data, spot);
    return data;
}

QString serverKey(const QString &address)
{
    // Login, query, fragment and a path's trailing slash do not make another server, and a missing
    // scheme counts as https, as in the client. The stored export place is found by this key, so
    // forming it differently would lose the places already kept.
    QUrl url(address.contains(QLatin1String("://")) ? address
                                                    : QStringLiteral("https://") + address);
    return url
        .adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment |
                  QUrl::StripTrailingSlash)
        .toString();
}

QString Exported::summary() const
{
    QString text = sent == 0 ? QStringLiteral("the server had every spot")
                             : QStringLiteral("dated %1 to %2 UTC")
                                   .arg(QDateTime::fromSecsSinceEpoch(oldest, Qt::UTC)
                                            .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                        QDateTime::fromSecsSinceEpoch(newest, Qt::UTC)
                                            .toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    if (ahead > 0)
        text += QStringLiteral("; %1 spots dated after this computer's clock not sent").arg(ahead);
    return text;
}

// The loop runs until a batch comes up empty, which is its one way out with success. A failure or
// cancel inside it returns the reason along with the figures of the batches already accepted.
Exported exportStore(HistoryStore &store, const ClickHouseClient &server, qint64 now,
                     const std::atomic_bool *cancelled, const std::function<void(qint64)> &progress)
{
    Exported result;
    // wspr.live's columns, so that the same chart statements read it.
    for (const char *statement :
         {"CREATE DATABASE IF NOT EXISTS wspr",
          "CREATE TABLE IF NOT EXISTS wspr.rx (time DateTime, band Int16, rx_sign String, "
          "rx_loc String, tx_sign String, tx_loc String, distance UInt16, frequency UInt64, "
          "power Int8, snr Int8, drift Int8, version String) ENGINE = MergeTree() ORDER BY "
          "time"}) {
        const ClickHouseAnswer made = server.write(QLatin1String(statement), {}, cancelled);
        if (!made.ok)
            return {made.error};
    }
    const qint64 latest = now + MaxSecondsAhead;
    // The newest time the server holds, a spot dated after the clock not counted: one such
    // spot must not hide every later one.
    const ClickHouseAnswer newest = server.read(
        QStringLiteral("SELECT toUnixTimestamp(maxIf(time, time <= toDateTime(%2))), count() FROM "
                       "%1 FORMAT TabSeparated")
            .arg(QLatin1String(Table))
            .arg(latest),
        cancelled);
    if (!newest.ok)
        return {newest.error};
    const std::optional<ClickHouseAnswers::ServerHolds> holds =
        ClickHouseAnswers::readServerHolds(newest.body);
    if (!holds)
        return {QStringLiteral("the server's newest spot time is not readable")};
    const qint64 serverRows = holds->spots;
    const std::optional<qint64> newestTime = holds->newestTime;

    // What this file sent to the server before, in the order the spots were stored; a
    // server that holds nothing has lost it. The first export to a server that holds spots
    // goes by time, as exports did before the order was kept.
    const QString key = serverKey(server.address());
    QString failure;
    // No place and no failure means none is kept for this server; a failure text ends the export,
    // as going on would pick the wrong start.
    std::optional<HistoryStore::StoredPlace> place = store.exportPlace(key, &failure);
    if (!failure.isEmpty())
        return {failure};
    HistoryStore::StoredPlace after;
    if (serverRows == 0) {
        after = {};
    } else if (place) {
        after = *place;
    } else {
        after.time = *newestTime;
        // The highest code point sorts after the text of any call, so the place stands at the end
        // of that second and its spots count as sent already.
        after.txSign = QStringLiteral("\U0010FFFF");
    }
    result.ahead = store.countAfter(latest);
    HistorySpot spot;
    HistoryStore::StoredPlace at;
    for (;;) {
        if (cancelled && cancelled->load()) {
            result.failure = QStringLiteral("cancelled");
            return result;
        }
        // Each batch is one INSERT whose rows are read from the file as the request goes
        // out: the server takes them at its own speed and no batch is held whole.
        std::unique_ptr<HistoryStore::StoredReader> reader =
            store.readStoredAfter(after, latest, ExportBatch);
        // The first row before anything is sent: an empty batch sends nothing.
        if (!reader->next(spot, at)) {
            result.failure = reader->failure();
            return result;
        }
        Exported batch;
        HistoryStore::StoredPlace last;
        // pending holds rows in TSV form and offset tells how much of it has gone out. Each next
        // refills spot and at, so take must run before the following one.
        QByteArray pending;
        qsizetype offset = 0;
        bool more = true;
        const auto take = [&] {
            appendTsvRow(pending, spot);
            batch.oldest = batch.sent == 0 ? spot.time : std::min(batch.oldest, spot.time);
            batch.newest = std::max(batch.newest, spot.time);
            ++batch.sent;
            last = at;
        };
        // The row read above to test for an empty batch belongs to this batch; without this call
        // it would be skipped.
        take();
        const ClickHouseClient::Source source = [&](char *into, qsizetype room) -> qsizetype {
            // Rows are added until the piece can be filled or the reader ends. At the end the
            // remainder goes out, and the following call has 0 bytes left, which tells the client
            // the data is complete.
            while (more && pending.size() - offset < room) {
                more = reader->next(spot, at);
                if (more)
                    take();
            }
            // Giving up with -1 matters here: a 0 would pass a half-read batch off as complete.
            if (!reader->failure().isEmpty())
                return -1;
            const qsizetype bytes = std::min(room, pending.size() - offset);
            std::memcpy(into, pending.constData() + offset, size_t(bytes));
            offset += bytes;
            // What went out is dropped, so that the buffer stays a few pieces long.
            if (offset >= 1 << 16) {
                pending.remove(0, offset);
                offset = 0;
            }
            return bytes;
        };
        const ClickHouseAnswer sent = server.writeStreamed(insertStatement(), source, cancelled);
        // Copied before the reader goes, and the reader goes before setExportPlace writes to the
        // same store. It is tested ahead of sent.ok because a source that gave up leaves only
        // "cancelled" in the answer, which would hide the real reason.
        const QString readFailure = reader->failure();
        reader.reset();
        if (!readFailure.isEmpty()) {
            result.failure = readFailure;
            return result;
        }
        if (!sent.ok) {
            result.failure = sent.error;
            return result;
        }
        result.oldest = result.sent == 0 ? batch.oldest : std::min(result.oldest, batch.oldest);
        result.newest = std::max(result.newest, batch.newest);
        result.sent += batch.sent;
        after = last;
        // Kept after each batch: an export cut short goes on from there next time.
        if (const QString kept = store.setExportPlace(key, after); !kept.isEmpty()) {
            result.failure = kept;
            return result;
        }
        if (progress)
            progress(result.sent);
    }
}

} // namespace spotmira::ClickHouseHistory
