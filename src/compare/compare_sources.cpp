/*
 * Runs a comparison's statement over the history file or a ClickHouse server and words the
 * outcome. Both sources turn their answer into rows for a ComparePairing: fromHistory row by row
 * from SQLite, fromServer page by page through readServerAnswer, with one pairing shared by its
 * pages so that an other end is counted once over them all. A failure or a cancel empties the
 * pairs and the unpartnered counts, so that part of an answer is not taken for the whole. The two
 * text functions read a finished result.
 */
#include "compare/compare_sources.h"

#include "compare/compare_pairing.h"
#include "compare/compare_statements.h"
#include "history/clickhouse_client.h"
#include "history/history_store.h"

#include <QThread>

#include <sqlite3.h>

namespace spotmira::CompareSources {

namespace {

// SQLITE_TRANSIENT makes SQLite copy the bytes: utf8 is gone when this returns, before the
// statement runs.
void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// A NULL column gives a null pointer and a length of 0, and so an empty text.
void readText(sqlite3_stmt *row, int column, QString &into)
{
    into = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, column)),
                             sqlite3_column_bytes(row, column));
}

std::optional<CompareSideRow::Side> sideOf(sqlite3_stmt *row, int column)
{
    if (sqlite3_column_type(row, column) == SQLITE_NULL)
        return std::nullopt;
    // (SNR + 128) * 256 + dBm + 128: see historyStatement.
    const int packed = sqlite3_column_int(row, column);
    // For example 27557: 27557 / 256 = 107, less 128 is an SNR of -21; 27557 % 256 = 165, less 128
    // is 37 dBm.
    CompareSideRow::Side side;
    side.snr = packed / 256 - 128;
    side.power = packed % 256 - 128;
    // The side's grid is the column after its packed number, hence the starts at 3 and 5 in
    // fromHistory.
    readText(row, column + 1, side.grid);
    return side;
}

QString sideName(const CompareQuery &query)
{
    switch (query.mode) {
    case CompareMode::Transmitters:
        return QStringLiteral("as transmitter");
    case CompareMode::Reporters:
        return QStringLiteral("as reporter");
    case CompareMode::Receivers:
        break;
    }
    return QStringLiteral("decoded by that receiver");
}

} // namespace

CompareResult fromHistory(HistoryStore &store, const CompareQuery &query)
{
    ComparePairing pairing(query);
    // One row used for the whole answer; each field is set anew each time, so nothing is left from
    // the row before.
    CompareSideRow row;
    const QString failure = store.select(
        CompareStatements::historyStatement(query.mode, query.band.has_value()),
        [&query](sqlite3_stmt *statement) {
            // The numbers are those of ?1 to ?5 in historyStatement; ?5 is there only with a band.
            bindText(statement, 1, query.a);
            bindText(statement, 2, query.b);
            sqlite3_bind_int64(statement, 3, query.from);
            sqlite3_bind_int64(statement, 4, query.to);
            if (query.band)
                sqlite3_bind_int(statement, 5, *query.band);
        },
        [&](sqlite3_stmt *statement) {
            // Columns in the order of historyStatement's SELECT: a change there must be made here
            // as well.
            row.time = sqlite3_column_int64(statement, 0);
            readText(statement, 1, row.other);
            row.band = sqlite3_column_int(statement, 2);
            row.a = sideOf(statement, 3);
            row.b = sideOf(statement, 5);
            readText(statement, 7, row.otherGrid);
            row.km = sqlite3_column_int(statement, 8);
            pairing.add(row);
            return true;
        });
    CompareResult result = pairing.take();
    if (!failure.isEmpty()) {
        result.pairs.clear();
        result.unpartnered = {};
        result.failure = failure == QLatin1String("cancelled")
                             ? QStringLiteral("Cancelled.")
                             : QStringLiteral("The history could not be read: %1").arg(failure);
    }
    return result;
}

CompareResult fromServer(const ClickHouseClient &server, const CompareQuery &query,
                         const std::atomic_bool *cancelled, int pagePauseMs,
                         const std::function<void(int page, int pages)> &progress)
{
    ComparePairing pairing(query);
    const auto isCancelled = [cancelled] { return cancelled && cancelled->load(); };
    const qint64 span = query.to - query.from;
    const int pages = int((span + CompareStatements::ServerPageSeconds - 1) /
                          CompareStatements::ServerPageSeconds);
    QString failure;
    // Pages begin on a slot's start, so that no slot is split between two of them.
    qint64 from = query.from - query.from % SlotSeconds;
    for (int page = 0; page < pages && failure.isEmpty(); ++page) {
        const qint64 to = std::min(query.to, from + CompareStatements::ServerPageSeconds);
        if (page > 0) {
            // No wait before the first page. A pause of 5000 ms is 250 sleeps of 20 ms, and a
            // cancel is looked for before each.
            for (int waited = 0; waited < pagePauseMs && !isCancelled(); waited += 20)
                QThread::msleep(20);
        }
        if (isCancelled())
            break;
        if (progress)
            progress(page + 1, pages);
        CompareQuery pageQuery = query;
        // The first page starts at the range's own beginning, not at the slot's, so that no
        // earlier spot is asked for.
        pageQuery.from = std::max(from, query.from);
        const ClickHouseAnswer answer =
            server.read(CompareStatements::serverQuery(pageQuery, pageQuery.from, to), cancelled);
        if (!answer.ok)
            failure = QStringLiteral("The server did not answer: %1").arg(answer.error);
        else
            failure = CompareStatements::readServerAnswer(answer.body, pageQuery.from, to, pairing);
        from = to;
    }
    CompareResult result = pairing.take();
    // Looked at first, because a transfer ended by a cancel may also come back as a failed answer.
    // The texts of readServerAnswer begin with a lower-case "the server" and so get the "Not
    // compared" opening.
    if (isCancelled())
        failure = QStringLiteral("Cancelled.");
    else if (!failure.isEmpty() && !failure.startsWith(QLatin1String("The server")))
        failure = QStringLiteral("Not compared: %1.").arg(failure);
    if (!failure.isEmpty()) {
        result.pairs.clear();
        result.unpartnered = {};
        result.failure = failure;
    }
    return result;
}

QString unpartneredText(const CompareResult &result)
{
    const CompareUnpartnered &only = result.unpartnered;
    const QString ends = result.query.mode == CompareMode::Transmitters
                             ? QStringLiteral("heard only A: %1 reporters, only B: %2")
                             : QStringLiteral("only A heard: %1 transmitters, only B: %2");
    return ends.arg(only.endsA).arg(only.endsB) +
           QStringLiteral(" (spots without a partner: %1 of A, %2 of B)")
               .arg(only.spotsA)
               .arg(only.spotsB);
}

QString emptyText(const CompareResult &result)
{
    if (!result.pairs.isEmpty() || !result.failure.isEmpty())
        return {};
    const CompareQuery &query = result.query;
    // There are no pairs at this point, so a side without unpartnered spots was counted with no
    // spots at all.
    const bool noA = result.unpartnered.spotsA == 0;
    const bool noB = result.unpartnered.spotsB == 0;
    const QString what =
        query.mode == CompareMode::Receivers ? QStringLiteral("receiver") : QStringLiteral("call");
    if (noA && noB)
        return QStringLiteral("No spot of %1 nor of %2 %3 in this range and band: check the "
                              "%4s, the band and the range.")
            .arg(query.a, query.b, sideName(query), what);
    if (noA || noB)
        return QStringLiteral("No spot of %1 %2 in this range and band: check the %3.")
            .arg(noA ? query.a : query.b, sideName(query), what);
    // Both sides have spots, but no row held the two together.
    return QStringLiteral("No pairs in this range: %1 and %2 were never heard in the same slot "
                          "%3 (%4).")
        .arg(query.a, query.b,
             query.mode == CompareMode::Transmitters ? QStringLiteral("by the same reporter")
                                                     : QStringLiteral("of the same transmitter"),
             unpartneredText(result));
}

} // namespace spotmira::CompareSources
