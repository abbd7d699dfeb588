// The band table: wspr.live's codes as it publishes them, ranges apart, each summary prefix
// within its band, and every frequency the test fixtures use recognised by both rules as the
// band it was made for.
#include "spots/band_table.h"
#include "support/listing_page.h"
#include "support/spot_samples.h"
#include "support/wspr_fixture.h"

#include <QTest>

#include <algorithm>
#include <set>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

QString textOf(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The band whose range holds `megahertz`, and the band whose summary prefix begins `text`.
const Band *byRange(double megahertz)
{
    for (const Band &band : Bands) {
        if (megahertz > band.lowMHz && megahertz < band.highMHz)
            return &band;
    }
    return nullptr;
}

const Band *byPrefix(const QString &text)
{
    for (const Band &band : Bands) {
        for (const std::string_view prefix : band.summaryPrefixes) {
            if (!prefix.empty() && text.startsWith(textOf(prefix)))
                return &band;
        }
    }
    return nullptr;
}

} // namespace

class TestBandTable : public QObject {
    Q_OBJECT
private slots:
    void codesAsWsprLivePublishesThem()
    {
        const std::multiset<int> published = {-1, 0,  1,  3,  5,  7,  10,  13,  14,   18,
                                              21, 24, 28, 40, 50, 70, 144, 432, 1296, 2400};
        std::multiset<int> codes;
        for (const Band &band : Bands) {
            if (band.liveCode)
                codes.insert(*band.liveCode);
        }
        QCOMPARE(codes, published);
        QVERIFY(BandTable::ofSelector(u"220"));
        QVERIFY(!BandTable::ofSelector(u"220")->liveCode);
    }

    void selectorCaptionsAndHeadings()
    {
        QCOMPARE(BandTable::selectorTexts(),
                 QStringList({"2190", "630", "160", "80", "60", "40", "30", "20", "17", "15", "12",
                              "10", "8", "6", "4", "2", "220", "432"}));
        QCOMPARE(BandTable::allBandsCaptions(),
                 QStringList({"2190", "630", "160", "80", "60", "40", "30", "20", "17", "15", "12",
                              "10", "8", "6", "4", "2", "220", "432"}));
        QCOMPARE(BandTable::summaryHeadings(),
                 QStringList({"630M", "160M", "80M", "60M", "40M", "30M", "20M", "17M", "15M",
                              "12M", "10M", "6M", "4M", "2M", "432"}));
        // 630 m is a band of its own, asked of wspr.live by its code.
        QCOMPARE(BandTable::ofSelector(u"630")->liveCode, std::optional<int>(0));
        QCOMPARE(BandTable::ofFrequency(0.4756), BandTable::ofSelector(u"630"));
        QCOMPARE(BandTable::nameOf(*BandTable::ofSelector(u"630")), QStringLiteral("630 m"));
        // Only the exact text picks a band.
        for (const char16_t *text : {u"", u"u", u"20 ", u" 20", u"20m", u"All", u"MyCall"})
            QVERIFY(!BandTable::ofSelector(text));
        QCOMPARE(BandTable::ofSelector(u"8")->liveCode, std::optional<int>(40));
    }

    // Ranges in order of frequency, none overlapping another; each summary prefix, read as
    // the lowest and highest frequency it begins, inside its own band's range.
    void rangesAndPrefixes()
    {
        for (size_t i = 0; i < Bands.size(); ++i) {
            const Band &band = Bands[i];
            QVERIFY(band.lowMHz < band.highMHz);
            if (i > 0)
                QVERIFY(Bands[i - 1].highMHz <= band.lowMHz);
            for (const std::string_view prefix : band.summaryPrefixes) {
                if (prefix.empty())
                    continue;
                const QString text = textOf(prefix);
                QCOMPARE(byRange(text.toDouble()), &band);
                QCOMPARE(byRange((text + QStringLiteral("9999")).toDouble()), &band);
                // No prefix begins another: the order they are tried in does not matter.
                for (const Band &other : Bands) {
                    for (const std::string_view second : other.summaryPrefixes) {
                        if (!second.empty() && second != prefix)
                            QVERIFY(!second.starts_with(prefix));
                    }
                }
            }
        }
    }

    // wspr.rx rows: the band that holds each frequency has the row's code.
    void fixtureCodes()
    {
        const QDateTime now(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
        for (const WsprRxRow &row : generatedSpots(now, 6000)) {
            const Band *band = byRange(double(row.frequency) / 1e6);
            QVERIFY2(band, qPrintable(QString::number(row.frequency)));
            QCOMPARE(band->liveCode, std::optional<int>(row.band));
        }
    }

    // Listing and spots-file frequencies: in a band with a column, whose summary prefix the
    // text begins with.
    void fixtureTexts()
    {
        QStringList texts;
        for (int n = 0; n < 1000; ++n)
            texts << samples::frequency(n) << sampleCells(n).at(2);
        // Ten records go through every band the spots file uses.
        for (const QByteArray &line : samples::spotsFile(10, 10).trimmed().split('\n'))
            texts << QString::fromLatin1(line).section(QLatin1Char(','), 2, 2);
        for (const QString &text : texts) {
            const Band *band = byRange(text.toDouble());
            QVERIFY2(band, qPrintable(text));
            QVERIFY2(band->column > 0, qPrintable(text));
            QCOMPARE(BandTable::columnOf(text.toDouble()), band->column);
            QCOMPARE(byPrefix(text), band);
        }
    }
};

QTEST_GUILESS_MAIN(TestBandTable)
#include "tst_band_table.moc"
