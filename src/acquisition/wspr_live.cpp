#include "acquisition/wspr_live.h"

#include "platform/plain_text.h"
#include "spots/band_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <array>
#include <cmath>

namespace spotmira::WsprLive {

namespace {

// The answer's columns, in the order the query asks for them.
constexpr qsizetype ColumnCount = 10;
const char *const Columns = "toUnixTimestamp(time), tx_sign, frequency, snr, drift, tx_loc, "
                            "power, rx_sign, rx_loc, distance";

constexpr int DayRowLimit = 1000;
constexpr int HistoricalRowLimit = 5000;

// Tab-separated values escape backslash, tab, line breaks and a few more with a backslash.
QString unescapeTsv(QStringView field)
{
    QString text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c != QLatin1Char('\\') || i + 1 == field.size()) {
            text += c;
            continue;
        }
        const QChar next = field.at(++i);
        switch (next.unicode()) {
        case 'b':
            text += QLatin1Char('\b');
            break;
        case 'f':
            text += QLatin1Char('\f');
            break;
        case 'r':
            text += QLatin1Char('\r');
            break;
        case 'n':
            text += QLatin1Char('\n');
            break;
        case 't':
            text += QLatin1Char('\t');
            break;
        case '0':
            text += QChar(0);
            break;
        case 'N':
            break; // NULL
        default:
            text += next;
            break;
        }
    }
    return text;
}

QString jsonText(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return value.toString();
}

Answer fromRows(const QList<QStringList> &rows)
{
    Answer answer;
    for (const QStringList &row : rows) {
        if (row.size() != ColumnCount) {
            answer.failure = QStringLiteral("wspr.live's answer has a row of %1 columns, not %2")
                                 .arg(row.size())
                                 .arg(ColumnCount);
            answer.spots.clear();
            return answer;
        }
        answer.spots << spotLine(row);
    }
    return answer;
}

Answer fromJson(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {QStringLiteral("wspr.live's answer is not readable JSON"), {}};
    const QJsonObject object = document.object();
    QStringList names;
    for (const QJsonValue &column : object.value(QLatin1String("meta")).toArray())
        names << column.toObject().value(QLatin1String("name")).toString();
    QList<QStringList> rows;
    for (const QJsonValue &item : object.value(QLatin1String("data")).toArray()) {
        QStringList row;
        if (item.isArray()) {
            for (const QJsonValue &value : item.toArray())
                row << jsonText(value);
        } else {
            // The named form: the values in the order the column list gives.
            const QJsonObject named = item.toObject();
            for (const QString &name : names)
                row << jsonText(named.value(name));
        }
        rows << row;
    }
    return fromRows(rows);
}

Answer fromTsv(const QByteArray &body)
{
    QList<QStringList> rows;
    for (const QByteArray &line : body.split('\n')) {
        if (line.isEmpty())
            continue;
        QStringList row;
        for (const QString &field : QString::fromUtf8(line).split(QLatin1Char('\t')))
            row << unescapeTsv(field);
        rows << row;
    }
    return fromRows(rows);
}

// A cell text as the listing parser would leave it: no control character, and no comma,
// which would split the spot line's field.
QString cellText(const QString &text)
{
    return withoutControlCharacters(text).replace(QLatin1Char(','), QLatin1Char(' ')).trimmed();
}

// SNR and power as the listing writes them: a positive value with its "+".
QString signedText(qint64 value)
{
    return value > 0 ? QLatin1Char('+') + QString::number(value) : QString::number(value);
}

} // namespace

QString sourceName(SpotSource source)
{
    return source == SpotSource::WsprLive ? QStringLiteral("wspr.live") : QStringLiteral("WSPRnet");
}

QString sqlString(const QString &text)
{
    QString literal = text;
    literal.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    literal.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + literal + QLatin1Char('\'');
}

QString bandCondition(const QString &band)
{
    // Frequencies in Hz, as wspr.rx keeps them.
    const auto inRange = [](const Band &entry) {
        return QStringLiteral("frequency > %1 AND frequency < %2")
            .arg(std::llround(entry.lowMHz * 1e6))
            .arg(std::llround(entry.highMHz * 1e6));
    };
    if (const Band *entry = BandTable::ofSelector(band)) {
        return entry->liveCode ? QStringLiteral("band = %1").arg(*entry->liveCode)
                               : QStringLiteral("(%1)").arg(inRange(*entry));
    }
    QStringList codes;
    QString ranges;
    for (const Band &entry : Bands) {
        if (entry.selector.empty())
            continue;
        if (entry.liveCode)
            codes << QString::number(*entry.liveCode);
        else
            ranges += QStringLiteral(" AND NOT (%1)").arg(inRange(entry));
    }
    return QStringLiteral("band NOT IN (%1)").arg(codes.join(QStringLiteral(", "))) + ranges;
}

QString query(const FetchRequest &request, const QDateTime &nowUtc)
{
    const bool allBands = request.band == QLatin1String("All");
    const bool myCall = request.band == QLatin1String("MyCall");
    // As on WSPRnet: "All" ignores "Historical" and "Sort by KM"; "MyCall" ignores the sort.
    const bool historical = request.historical && !allBands;
    const bool byDistance = request.sortByKm && !allBands && !myCall;
    const qint64 since = nowUtc.toSecsSinceEpoch() - (historical ? 7 : 1) * 24 * 3600;

    QString where = QStringLiteral("time >= toDateTime(%1)").arg(since);
    if (myCall) {
        const QString call = sqlString(request.callSign.toUpper());
        where += QStringLiteral(" AND (tx_sign = %1 OR rx_sign = %1)").arg(call);
    } else if (!allBands) {
        where += QStringLiteral(" AND ") + bandCondition(request.band);
    }
    const QString order = byDistance ? QStringLiteral("distance DESC, time DESC")
                                     : QStringLiteral("time DESC, distance DESC");
    return QStringLiteral("SELECT %1 FROM wspr.rx WHERE %2 ORDER BY %3 LIMIT %4 FORMAT JSONCompact")
        .arg(QLatin1String(Columns), where, order)
        .arg(historical ? HistoricalRowLimit : DayRowLimit);
}

QString address(const QString &base, const QString &query)
{
    const QString server =
        base.contains(QLatin1String("://")) ? base : QStringLiteral("https://") + base;
    const QChar joint = server.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return server + joint + QStringLiteral("query=") +
           QString::fromLatin1(QUrl::toPercentEncoding(query));
}

Answer spotLines(const QByteArray &body)
{
    const QByteArray text = body.trimmed();
    if (text.startsWith('{'))
        return fromJson(text);
    return fromTsv(body);
}

QString spotLine(const QStringList &row)
{
    const auto number = [&row](int column) { return row.value(column).trimmed().toLongLong(); };
    const qint64 hertz = number(2);
    const qint64 dbm = number(6);
    const qint64 km = number(9);
    const QString time = QDateTime::fromSecsSinceEpoch(number(0), Qt::UTC)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const QString megahertz =
        QStringLiteral("%1.%2").arg(hertz / 1000000).arg(hertz % 1000000, 6, 10, QLatin1Char('0'));
    const QString watts = QString::number(std::pow(10.0, (double(dbm) - 30) / 10), 'f', 3);
    const QString miles = QString::number(std::llround(double(km) / 1.609344));

    const QStringList cells = {time,
                               cellText(row.value(1)),
                               megahertz,
                               signedText(number(3)),
                               cellText(row.value(4)),
                               cellText(row.value(5)),
                               signedText(dbm),
                               watts,
                               cellText(row.value(7)),
                               cellText(row.value(8)),
                               QString::number(km),
                               miles};
    QString line;
    for (const QString &cell : cells) {
        // An empty cell gives no field, as on the listing page.
        if (!cell.isEmpty())
            line += cell + QLatin1Char(',');
    }
    return line;
}

} // namespace spotmira::WsprLive
