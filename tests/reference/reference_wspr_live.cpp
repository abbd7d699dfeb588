/*
 * Reads a whole answer into rows of loosely typed cells first, whether the body is JSON or
 * tab-separated text, and only then checks and writes each row as one comma-ended spot line. A
 * cell that fails its check drops its row, which is counted. JSON that can't be read, or a row
 * that does not have ten cells, fails the whole answer. No state outlives a call.
 */
#include "reference/reference_wspr_live.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <optional>

namespace spotmira::reference {

namespace {

// The common form of both body formats. The kind says which of the two values holds; a default
// cell is Null.
struct Cell {
    enum Kind { Text, Number, Null, Other } kind = Null;
    QString text;
    double number = 0;
};

// Takes a JSON number or a decimal text, both limits included. Null and Other cells give nothing,
// which drops the row.
std::optional<qint64> wholeNumber(const Cell &cell, qint64 low, qint64 high)
{
    qint64 value = 0;
    if (cell.kind == Cell::Number) {
        // Every range below lies well inside the doubles that hold whole numbers exactly.
        if (!(cell.number >= -1e15 && cell.number <= 1e15) ||
            std::floor(cell.number) != cell.number)
            return std::nullopt;
        // Only whole values within 1e15 get here. The negated test above also turns away NaN,
        // whose cast to an integer would be undefined.
        value = qint64(cell.number);
    } else if (cell.kind == Cell::Text) {
        bool ok = false;
        value = cell.text.trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// Null passes as an empty text, while a number or an Other cell is refused.
std::optional<QString> text(const Cell &cell)
{
    if (cell.kind == Cell::Text)
        return cell.text;
    if (cell.kind == Cell::Null)
        return QString();
    return std::nullopt;
}

// A comma inside a cell would split it in the finished line, so it becomes a blank: "VK2,ZL" gives
// "VK2 ZL".
QString plainCell(const QString &value)
{
    QString result;
    for (const QChar c : value) {
        const bool control = c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f);
        result += control || c == QLatin1Char(',') ? QLatin1Char(' ') : c;
    }
    return result.trimmed();
}

QString withSign(qint64 value)
{
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value);
}

// Reads cells 0 to 9 unchecked, so the caller must have made sure that there are ten.
std::optional<QString> spotLine(const QList<Cell> &row)
{
    const auto seconds = wholeNumber(row[0], 0, 253402300799);
    const auto hertz = wholeNumber(row[2], 0, 999999999999);
    const auto snr = wholeNumber(row[3], -128, 127);
    const auto drift = wholeNumber(row[4], -128, 127);
    const auto dbm = wholeNumber(row[6], -128, 127);
    const auto km = wholeNumber(row[9], 0, 65535);
    const auto txSign = text(row[1]);
    const auto txLoc = text(row[5]);
    const auto rxSign = text(row[7]);
    const auto rxLoc = text(row[8]);
    if (!seconds || !hertz || !snr || !drift || !dbm || !km || !txSign || !txLoc || !rxSign ||
        !rxLoc)
        return std::nullopt;
    // Padding to seven digits leaves at least one digit before the point: 475000 becomes 0475000
    // and then 0.475000.
    QString frequency = QString::number(*hertz).rightJustified(7, QLatin1Char('0'));
    frequency.insert(frequency.size() - 6, QLatin1Char('.'));
    // Ten cells become twelve, as power and distance are written in two units: 37 dBm is also
    // 5.012 W, and 1000 km also 621 miles.
    const QStringList cells = {
        QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)
            .addSecs(*seconds)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
        plainCell(*txSign),
        frequency,
        withSign(*snr),
        QString::number(*drift),
        plainCell(*txLoc),
        withSign(*dbm),
        QString::asprintf("%.3f", std::pow(10.0, double(*dbm - 30) / 10)),
        plainCell(*rxSign),
        plainCell(*rxLoc),
        QString::number(*km),
        QString::number(std::lround(double(*km) / 1.609344)),
    };
    QString line;
    for (const QString &cell : cells) {
        // An empty cell leaves no comma behind, so the cells after it move one place left.
        if (!cell.isEmpty())
            line += cell + QLatin1Char(',');
    }
    return line;
}

// A missing key arrives as undefined and becomes Null. Booleans, arrays and objects become Other,
// which fails both cell checks.
Cell fromJson(const QJsonValue &value)
{
    if (value.isString())
        return {Cell::Text, value.toString(), 0};
    if (value.isDouble())
        return {Cell::Number, QString(), value.toDouble()};
    if (value.isNull() || value.isUndefined())
        return {};
    return {Cell::Other, QString(), 0};
}

QString unescaped(const QString &field)
{
    QString result;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != QLatin1Char('\\') || i + 1 == field.size()) {
            result += field[i];
            continue;
        }
        ++i;
        const char16_t code = field[i].unicode();
        // \N adds nothing, so a field of just \N ends up empty. A character without a meaning of
        // its own stands for itself, the backslash included.
        if (code == 'b')
            result += QLatin1Char('\b');
        else if (code == 'f')
            result += QLatin1Char('\f');
        else if (code == 'r')
            result += QLatin1Char('\r');
        else if (code == 'n')
            result += QLatin1Char('\n');
        else if (code == 't')
            result += QLatin1Char('\t');
        else if (code == '0')
            result += QChar(0);
        else if (code != 'N')
            result += field[i];
    }
    return result;
}

} // namespace

WsprLiveAnswer wsprLiveSpotLines(const QByteArray &body, qsizetype maxRows)
{
    QList<QList<Cell>> rows;
    if (body.trimmed().startsWith('{')) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body.trimmed(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return {true, {}, 0};
        QStringList names;
        for (const QJsonValue &column : document.object().value(QStringLiteral("meta")).toArray())
            names << column.toObject().value(QStringLiteral("name")).toString();
        for (const QJsonValue &item : document.object().value(QStringLiteral("data")).toArray()) {
            QList<Cell> row;
            if (item.isArray()) {
                for (const QJsonValue &value : item.toArray())
                    row << fromJson(value);
            } else {
                // The names in "meta" set the cell order, since an object's keys carry none.
                for (const QString &name : names)
                    row << fromJson(item.toObject().value(name));
            }
            rows << row;
        }
    } else {
        for (const QByteArray &line : body.split('\n')) {
            if (line.isEmpty())
                continue;
            QList<Cell> row;
            // Cutting comes before unescaping, so a tab written as \t stays inside its field.
            for (const QString &field : QString::fromUtf8(line).split(QLatin1Char('\t')))
                row << Cell{Cell::Text, unescaped(field), 0};
            rows << row;
        }
    }
    WsprLiveAnswer answer;
    // Dropped rows count towards maxRows too, and the width of rows beyond it is not looked at.
    for (qsizetype i = 0; i < rows.size() && i < maxRows; ++i) {
        if (rows[i].size() != 10)
            return {true, {}, answer.dropped};
        if (const auto line = spotLine(rows[i]))
            answer.spots << *line;
        else
            ++answer.dropped;
    }
    return answer;
}

} // namespace spotmira::reference
