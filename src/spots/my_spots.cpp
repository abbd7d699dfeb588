/*
 * Turns spots into comma-separated lines and keeps them in a sorted list without repeats. Both
 * addAll() forms drop lines whose key is in m_keys and hand the rest to merge(), the one place
 * where m_lines grows. The keys must be entered before merge(), which checks for no duplicates
 * itself.
 */
#include "spots/my_spots.h"

#include "platform/date_time_text.h"
#include "spots/extract_field.h"
#include "spots/spot_line.h"

#include <QtMath>

#include <algorithm>
#include <array>

namespace spotmira {

namespace {

bool lessIgnoringCase(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

} // namespace

QString MySpotsLine(const Spot &spot, bool allBandsView, TextMemo<QString> *regionalTimes)
{
    // mySpotKey() reads fields 1, 2, 3 and 5 of the line by number, so a change of this order must
    // be made there too.
    static constexpr std::array<quint8, 7> Places = {
        SpotField::DateTime, SpotField::Reported,     SpotField::Frequency, SpotField::Snr,
        SpotField::Reporter, SpotField::ReporterGrid, SpotField::Km};

    QString line;
    for (const quint8 place : Places) {
        line += allBandsView ? spot.cell(place) : spot.cell(place).trimmed();
        line += QLatin1Char(',');
    }
    if (!allBandsView) {
        // A time that cannot be read gives an empty text, and the line then ends with the comma
        // after the km.
        const auto regional = [&spot](QStringView) {
            const std::optional<qint64> when = spot.time();
            return when ? DateTimeText::regionalDateTime(
                              QDateTime::fromSecsSinceEpoch(*when, Qt::UTC))
                        : QString();
        };
        const QStringView time = spot.field(SpotField::DateTime);
        line += regionalTimes ? regionalTimes->value(time, regional) : regional(time);
    }
    return line;
}

QString mySpotKey(const QString &line)
{
    const auto field = [&line](int index) {
        return ExtractField(line, QLatin1Char(','), index).trimmed();
    };
    // A line that names no spot is only the same as an equal line.
    if (field(1).isEmpty() || field(2).isEmpty())
        return line.toUpper();
    // Every WSPR band lies inside one tenth of a megahertz, so that tenth names the band.
    bool ok = false;
    const double megahertz = field(3).toDouble(&ok);
    // 14.0956 and 14.0971 both give 140, so sources that differ slightly in frequency still agree.
    // The 1e-9 keeps a product that rounding left just under a whole number from falling into the
    // tenth below. Text that is no number stands for itself.
    const QString band = ok ? QString::number(qFloor(megahertz * 10.0 + 1e-9)) : field(3);
    return field(1) + QLatin1Char(',') + field(2).toUpper() + QLatin1Char(',') +
           field(5).toUpper() + QLatin1Char(',') + band;
}

void MySpotsList::assign(const QStringList &lines)
{
    m_lines.clear();
    // Keys left behind would make addAll() refuse the new lines as already held.
    m_keys.clear();
    addAll(lines);
}

bool MySpotsList::add(const QString &line)
{
    return addAll({line}) == 1;
}

qsizetype MySpotsList::addAll(const QStringList &lines)
{
    QStringList fresh;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QString key = mySpotKey(line);
        if (!m_keys.contains(key)) {
            // Entered at once, so a second line of the same spot within this batch is refused too.
            m_keys.insert(key);
            fresh << line;
        }
    }
    return merge(std::move(fresh));
}

qsizetype MySpotsList::addAll(const QList<Spot> &spots, bool allBandsView)
{
    QStringList fresh;
    TextMemo<QString> regionalTimes;
    for (const Spot &spot : spots) {
        QString line = MySpotsLine(spot, allBandsView, &regionalTimes);
        const QString key = mySpotKey(line);
        if (!m_keys.contains(key)) {
            m_keys.insert(key);
            fresh << std::move(line);
        }
    }
    return merge(std::move(fresh));
}

qsizetype MySpotsList::merge(QStringList fresh)
{
    if (fresh.isEmpty())
        return 0;
    // std::merge needs both lists in this same order; m_lines has it from earlier merges. Where
    // lines differ only in case, those already held come first.
    std::stable_sort(fresh.begin(), fresh.end(), lessIgnoringCase);
    QStringList merged;
    merged.reserve(m_lines.size() + fresh.size());
    std::merge(m_lines.cbegin(), m_lines.cend(), fresh.cbegin(), fresh.cend(),
               std::back_inserter(merged), lessIgnoringCase);
    m_lines = std::move(merged);
    return fresh.size();
}

} // namespace spotmira
