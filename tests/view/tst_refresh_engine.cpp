/*
 * Pins what a refresh makes of a spot listing, first through its helpers (band index, power text,
 * spot time, call filter) and then through whole refreshes. Lines of comma-separated text made by
 * spot() go with RefreshSettings and a fixed time into refreshSingleBand(), whose result holds
 * rows, flags, alert lines and the user's own spots. AllBandsTable works differently: it keeps
 * state between calls, so restart() begins a table and each refresh() adds to it. Several tests
 * change one settings object step by step, so the order of their blocks matters.
 */
#include "spots/my_spots.h"
#include "view/alert_flags.h"
#include "view/alert_log.h"
#include "view/refresh_engine.h"

#include <QTest>

using namespace spotmira;

namespace {

// A spot line with the fields that the refresh reads; the rest stay fixed.
QString spot(const QString &time, const QString &call, const QString &mhz, int snr,
             const QString &reporter, int km, const QString &watts = QStringLiteral("5"))
{
    // Each arg() call fills the lowest numbered places still open, so the order of the calls must
    // follow the numbers. A call of -3 dB over 700 km at 0.2 W gives
    // "...,50.294,-3,0,AB12,37,0.2,Q2XYZ,CD34,700,437,", the 437 being 700 * 5 / 8 in whole
    // numbers. The comma at the end leaves an empty thirteenth field, the place where a result row
    // has its tag.
    return QStringLiteral("%1,%2,%3,%4,0,AB12,37,%5,%6,CD34,%7,%8,")
        .arg(time, call, mhz)
        .arg(snr)
        .arg(watts, reporter)
        .arg(km)
        .arg(km * 5 / 8);
}

// The refresh is handed this time instead of reading the clock, so the age of each spot is the
// same on every run: a spot of 10:29 is one minute old.
const QDateTime Now(QDate(2026, 12, 15), QTime(10, 30), Qt::UTC);

// Sets the band and the logic alone; everything else keeps the defaults of RefreshSettings, and
// each test switches on what it needs. The logic has to be set because an unknown word there can
// hide spots, as the "other logic" case shows.
RefreshSettings bandSettings(const QString &band)
{
    RefreshSettings s;
    s.band = band;
    s.filter.logic = QStringLiteral("AND");
    return s;
}

// Cell 1 of each row is the transmitting call, listed in the order of the rows, so a comparison
// checks which spots were shown and their order together.
QStringList reportedCalls(const SingleBandResult &result)
{
    QStringList calls;
    for (const QStringList &row : result.rows)
        calls << row.at(1);
    return calls;
}

} // namespace

// The slots ending in _data supply the rows for the test of the same name. The rest build their
// own listings and settings.
class TestRefreshEngine : public QObject {
    Q_OBJECT
private slots:
    void bandIndex_data()
    {
        QTest::addColumn<double>("mhz");
        QTest::addColumn<int>("index");
        QTest::newRow("20 m") << 14.0971 << 7;
        QTest::newRow("630 m, a column of its own") << 0.4756 << 1;
        // Index 0 has two meanings: the 2200 m band, and a frequency that falls in no range, as
        // the next two cases show.
        QTest::newRow("2200 m") << 0.1375 << 0;
        QTest::newRow("range end excluded") << 14.5 << 0;
        // Both ends of a range are outside it: 14.0 and 14.5 give 0, while 14.0971 gives 7.
        QTest::newRow("range start excluded") << 14.0 << 0;
        QTest::newRow("6 m") << 50.293 << 13;
        QTest::newRow("70 cm") << 432.3 << 17;
        QTest::newRow("160 m") << 1.8366 << 2;
        QTest::newRow("8 m") << 40.68 << 12;
        QTest::newRow("2 m") << 144.489 << 15;
        QTest::newRow("220") << 222.0 << 16;
    }
    void bandIndex()
    {
        QFETCH(double, mhz);
        QFETCH(int, index);
        QCOMPARE(BandIndex(mhz), index);
    }

    // Powers below one watt keep their decimals, larger ones are rounded to whole watts. The text
    // may also be missing, which the test shows as "-".
    void watts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Too small to be shown: 0.005 becomes "0", whereas 0.05 below is kept as it stands.
        QTest::newRow("0.005") << "0.005"
                               << "0";
        QTest::newRow("0.2") << "0.2"
                             << "0.2";
        QTest::newRow("0.05") << "0.05"
                              << "0.05";
        QTest::newRow("1") << "1"
                           << "1";
        QTest::newRow("1.5") << "1.5"
                             << "2";
        QTest::newRow("5") << "5"
                           << "5";
        QTest::newRow("2.4") << "2.4"
                             << "2";
        // An empty field counts as zero and is not an error, unlike the "x" in the next case.
        QTest::newRow("empty") << ""
                               << "0";
        QTest::newRow("no number") << "x"
                                   << "-";
    }
    void watts()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // wattsText() returns an optional; "-" stands in for no value, so a refusal can be told
        // from every text expected in the table.
        QCOMPARE(wattsText(text).value_or(QStringLiteral("-")), shown);
    }

    // Powers far beyond any transmitter (a damaged page) still give a text, the same
    // digits a whole number would.
    void wattsBeyondWholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The result has no exponent. Its digits leave those of the input after the sixes places
        // because they are the digits of the nearest double, not of the text typed.
        QTest::newRow("1e34") << "1.11111e+34"
                              << "11111099999999999246727013151539200";
        // One more than the largest signed 64-bit number, 9223372036854775807, so a conversion
        // through such an integer would overflow here.
        QTest::newRow("2^63") << "9223372036854775808"
                              << "9223372036854775808";
        QTest::newRow("large whole") << "123456789012.4"
                                     << "123456789012";
        // Infinity has no digits to print and keeps its name; it is not refused as "x" is.
        QTest::newRow("infinite") << "inf"
                                  << "inf";
    }
    void wattsBeyondWholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(wattsText(text).value_or(QStringLiteral("-")), shown);
    }

    void spotTimes()
    {
        // Spot times are UTC whatever the local zone.
        QCOMPARE(spotTime(QStringLiteral("2026-12-15 10:02")),
                 QDateTime(QDate(2026, 12, 15), QTime(10, 2), Qt::UTC));
        // A text that cannot be read gives this fixed, valid time instead of an invalid QDateTime,
        // so comparisons with it still work and place the spot far in the past.
        const QDateTime malformed(QDate(2000, 1, 1), QTime(0, 1), Qt::UTC);
        QCOMPARE(spotTime(QStringLiteral("15.12.2026 10:02")), malformed);
        // The sign must spoil the whole text and not be skipped or read as part of the year.
        QCOMPARE(spotTime(QStringLiteral("-2026-12-15 10:02")), malformed);
        QCOMPARE(spotTime(QStringLiteral("2026-12-15")), malformed);
        // The shape is right but there is no month 99, so the numbers are checked as well as the
        // pattern.
        QCOMPARE(spotTime(QStringLiteral("2026-99-15 10:02")), malformed);
    }

    // The spotted field is held against the transmitting call and the spotter field against the
    // reporter. A field is a list of prefixes split at commas, and the logic joins the two
    // answers. "single" chooses the single-band layout, where the exclusion list also counts.
    void callSigns_data()
    {
        QTest::addColumn<QString>("spotted");
        QTest::addColumn<QString>("spotter");
        QTest::addColumn<QString>("logic");
        QTest::addColumn<QString>("exclusion");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("reporter");
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("shown");
        QTest::newRow("AND both") << "VK*"
                                  << "VK*"
                                  << "AND"
                                  << ""
                                  << "VK2AB"
                                  << "VK3XY" << true << true;
        QTest::newRow("AND one") << "VK*"
                                 << "VK*"
                                 << "AND"
                                 << ""
                                 << "VK2AB"
                                 << "ZL1AA" << true << false;
        QTest::newRow("OR one") << "VK*"
                                << "VK*"
                                << "OR"
                                << ""
                                << "VK2AB"
                                << "ZL1AA" << true << true;
        QTest::newRow("OR none") << "VK*"
                                 << "VK*"
                                 << "OR"
                                 << ""
                                 << "K1AB"
                                 << "ZL1AA" << true << false;
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "AND"
                                    << ""
                                    << "K1AB"
                                    << "ZL1AA" << true << true;
        // A star with nothing before it leaves an empty prefix, and the field then asks nothing,
        // just like the empty fields in the case above.
        QTest::newRow("lone stars") << "*"
                                    << "*"
                                    << "AND"
                                    << ""
                                    << "K1AB"
                                    << "ZL1AA" << true << true;
        // An empty field makes no demand, so under AND the reporter K1 does not hide the spot.
        QTest::newRow("spotted only") << "VK"
                                      << ""
                                      << "AND"
                                      << ""
                                      << "VK2AB"
                                      << "K1" << true << true;
        QTest::newRow("spotter only") << ""
                                      << "ZL"
                                      << "AND"
                                      << ""
                                      << "VK2AB"
                                      << "ZL1" << true << true;
        QTest::newRow("spotted list") << "VK,ZL,FK"
                                      << ""
                                      << "AND"
                                      << ""
                                      << "FK8AA"
                                      << "K1" << true << true;
        // A list in either field, or in both, is joined with the other field by the logic:
        // each field matches when its call begins with any of its pieces.
        QTest::newRow("prefix AND list: both match") << "G0"
                                                     << "LA,PY"
                                                     << "AND"
                                                     << ""
                                                     << "G0ABC"
                                                     << "PY2XY" << true << true;
        QTest::newRow("prefix AND list: reporter outside the list") << "G0"
                                                                    << "LA,PY"
                                                                    << "AND"
                                                                    << ""
                                                                    << "G0ABC"
                                                                    << "DL1XY" << true << false;
        QTest::newRow("prefix AND list: transmitter outside") << "G0"
                                                              << "LA,PY"
                                                              << "AND"
                                                              << ""
                                                              << "G4ABC"
                                                              << "LA9XY" << true << false;
        QTest::newRow("prefix OR list: reporter in the list") << "G0"
                                                              << "LA,PY"
                                                              << "OR"
                                                              << ""
                                                              << "K1ABC"
                                                              << "LA9XY" << true << true;
        QTest::newRow("prefix OR list: transmitter alone") << "G0"
                                                           << "LA,PY"
                                                           << "OR"
                                                           << ""
                                                           << "G0ABC"
                                                           << "K1XY" << true << true;
        QTest::newRow("prefix OR list: neither") << "G0"
                                                 << "LA,PY"
                                                 << "OR"
                                                 << ""
                                                 << "G4ABC"
                                                 << "K1XY" << true << false;
        QTest::newRow("list AND prefix: both match") << "VK,ZL,FK"
                                                     << "K"
                                                     << "AND"
                                                     << ""
                                                     << "VK2AB"
                                                     << "K1" << true << true;
        QTest::newRow("list AND prefix: reporter outside") << "VK,ZL,FK"
                                                           << "K"
                                                           << "AND"
                                                           << ""
                                                           << "ZL2AB"
                                                           << "G1" << true << false;
        QTest::newRow("list OR prefix: reporter alone") << "VK,ZL,FK"
                                                        << "K"
                                                        << "OR"
                                                        << ""
                                                        << "G0AB"
                                                        << "K1" << true << true;
        QTest::newRow("list OR prefix: neither") << "VK,ZL,FK"
                                                 << "K"
                                                 << "OR"
                                                 << ""
                                                 << "G0AB"
                                                 << "G1" << true << false;
        QTest::newRow("list AND list: both match") << "G0,M0"
                                                   << "VK,ZL"
                                                   << "AND"
                                                   << ""
                                                   << "M0XYZ"
                                                   << "ZL1AA" << true << true;
        QTest::newRow("list AND list: one matches") << "G0,M0"
                                                    << "VK,ZL"
                                                    << "AND"
                                                    << ""
                                                    << "M0XYZ"
                                                    << "K1AA" << true << false;
        QTest::newRow("list OR list: one matches") << "G0,M0"
                                                   << "VK,ZL"
                                                   << "OR"
                                                   << ""
                                                   << "K1XYZ"
                                                   << "VK3AA" << true << true;
        QTest::newRow("list OR list: neither") << "G0,M0"
                                               << "VK,ZL"
                                               << "OR"
                                               << ""
                                               << "K1XYZ"
                                               << "DL3AA" << true << false;
        // Spaces around a piece are dropped: " G0 , M0 " gives "G0" and "M0". Left in, " M0" would
        // match no call.
        QTest::newRow("list pieces trimmed") << " G0 , M0 "
                                             << "VK, ZL"
                                             << "AND"
                                             << ""
                                             << "M0XYZ"
                                             << "ZL1AA" << true << true;
        // The star ends the whole field, not just its piece: "G0*,M0" is read as "G0". M0XYZ
        // therefore fails, and under AND the matching reporter ZL1AA cannot save it.
        QTest::newRow("star cuts a list beside a list") << "G0*,M0"
                                                        << "VK,ZL"
                                                        << "AND"
                                                        << ""
                                                        << "M0XYZ"
                                                        << "ZL1AA" << true << false;
        // Nothing is left before the star, so the transmitter is free and the reporter's list
        // alone decides.
        QTest::newRow("lone star beside a list asks nothing") << "*"
                                                              << "VK,ZL"
                                                              << "AND"
                                                              << ""
                                                              << "M0XYZ"
                                                              << "ZL1AA" << true << true;
        // Both fields match, VK4AB by "VK" and G1 by "G", yet the exclusion wins over them.
        QTest::newRow("exclusion beside two lists") << "VK,ZL"
                                                    << "G,M"
                                                    << "AND"
                                                    << "VK4"
                                                    << "VK4AB"
                                                    << "G1" << true << false;
        // The same values as the case before, in the all-bands layout: the exclusion is not
        // applied and the spot is shown.
        QTest::newRow("all bands join two lists") << "VK,ZL"
                                                  << "G,M"
                                                  << "AND"
                                                  << "VK4"
                                                  << "VK4AB"
                                                  << "G1" << false << true;
        // Six pieces of a list are used. ZL is the seventh here, so ZL1AA matches nothing; in the
        // next case it is the sixth and counts.
        QTest::newRow("seventh piece ignored") << "A1,A2,A3,A4,A5,A6,ZL"
                                               << ""
                                               << "AND"
                                               << ""
                                               << "ZL1AA"
                                               << "K1" << true << false;
        QTest::newRow("sixth piece used") << "A1,A2,A3,A4,A5,ZL"
                                          << ""
                                          << "AND"
                                          << ""
                                          << "ZL1AA"
                                          << "K1" << true << true;
        QTest::newRow("spotter list") << ""
                                      << "VK,ZL"
                                      << "AND"
                                      << ""
                                      << "K1"
                                      << "ZL3" << true << true;
        // After the star, "ZL" is no longer part of the list, so ZL1 is hidden.
        QTest::newRow("star cuts the list") << "VK*,ZL"
                                            << ""
                                            << "AND"
                                            << ""
                                            << "ZL1"
                                            << "K1" << true << false;
        QTest::newRow("lower case calls") << "VK"
                                          << ""
                                          << "AND"
                                          << ""
                                          << "vk2ab"
                                          << "k1" << true << true;
        QTest::newRow("exclusion") << "VK"
                                   << ""
                                   << "AND"
                                   << "VK4"
                                   << "VK4AB"
                                   << "K1" << true << false;
        // A call is excluded by its upper case, however it is written.
        QTest::newRow("exclusion of a small-letter call") << ""
                                                          << ""
                                                          << "OR"
                                                          << "XX9,VK4"
                                                          << "vk4ab"
                                                          << "K1" << true << false;
        QTest::newRow("exclusion by a longer upper case") << ""
                                                          << ""
                                                          << "OR"
                                                          << "SSA"
                                                          << "\u00dfa1"
                                                          << "K1" << true << false;
        // Reading of the exclusion list ends at the first empty piece, so of "VK4,,ZL" just VK4
        // applies and ZL1AA is still shown.
        QTest::newRow("exclusion stops at empty piece") << ""
                                                        << ""
                                                        << "AND"
                                                        << "VK4,,ZL"
                                                        << "ZL1AA"
                                                        << "K1" << true << true;
        QTest::newRow("all bands ignore exclusion") << "VK"
                                                    << ""
                                                    << "AND"
                                                    << "VK4"
                                                    << "VK4AB"
                                                    << "K1" << false << true;
        // Both calls match their fields, but a logic other than AND or OR shows nothing when both
        // fields are filled.
        QTest::newRow("other logic") << "VK"
                                     << "ZL"
                                     << "XOR"
                                     << ""
                                     << "VK2"
                                     << "ZL1" << true << false;
    }
    void callSigns()
    {
        QFETCH(QString, spotted);
        QFETCH(QString, spotter);
        QFETCH(QString, logic);
        QFETCH(QString, exclusion);
        QFETCH(QString, reported);
        QFETCH(QString, reporter);
        QFETCH(bool, single);
        QFETCH(bool, shown);
        // The values are taken by position: spotted, spotter, logic, exclusion. All four are
        // texts, so the compiler would not notice two of them swapped.
        const CallFilter filter{spotted, spotter, logic, exclusion};
        QCOMPARE(callSignShown(reported, reporter, filter, single, false), shown);
        // With the last argument true a single-band spot is shown whatever the filter and the
        // exclusion say, so this holds for the rows that expect false above as well.
        if (single)
            QVERIFY(callSignShown(reported, reporter, filter, true, true));
    }

    // The first six columns are settings and spot, the last two the expected tag in cell 12 and
    // the diagnostic words. The words name every condition met, each followed by a space, while
    // the tag gives the strongest mark and, after an alert or far mark, the own call.
    void alertsAndTags_data()
    {
        QTest::addColumn<bool>("vhf");
        QTest::addColumn<bool>("distMode");
        QTest::addColumn<bool>("snrAlert");
        QTest::addColumn<int>("km");
        QTest::addColumn<int>("snr");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("words");
        // Distances 300 to 2000 km (sliders 6 and 40, scale 50), threshold 0 dB.
        QTest::newRow("alert") << true << true << true << 1000 << 3 << "Q2AAA"
                               << "al"
                               << "SigHi BtwnDist ALERT ";
        // At -5 dB the spot is below the threshold, so the distance alone counts and there is no
        // alert.
        QTest::newRow("between only") << true << true << true << 1000 << -5 << "Q2AAA"
                                      << "bd"
                                      << "BtwnDist ";
        // Without the distance mode just the minimum is asked: 400 km is beyond 300. The signal
        // alert is off, so 0 dB adds no "SigHi".
        QTest::newRow("beyond minimum") << true << false << false << 400 << 0 << "Q2AAA"
                                        << "md"
                                        << "Dist+ ";
        // 0 dB meets a threshold of 0 dB, so the limit itself counts as high.
        QTest::newRow("high signal") << false << false << true << 400 << 0 << "Q2AAA"
                                     << "sh"
                                     << "SigHi ";
        // The call matches in spite of its small letters. The own-call tag takes the place of
        // "bd", while the words still report the distance.
        QTest::newRow("own call") << true << true << false << 1000 << 0 << "q1abc"
                                  << "mc :Q1ABC q1abc"
                                  << "BtwnDist ";
        // An alert or far spot of one's own call: its tag first, the own-call tag after it.
        QTest::newRow("far before own call") << false << false << false << 2500 << 0 << "Q1ABC"
                                             << "ld: 2500 2000 mc :Q1ABC Q1ABC"
                                             << "";
        // 2000 km is the upper end of the window and still lies between the distances, so with 3
        // dB this is an alert, tagged "al" and not "ld:".
        QTest::newRow("alert beats far") << true << true << true << 2000 << 3 << "Q1ABC"
                                         << "al mc :Q1ABC Q1ABC"
                                         << "SigHi BtwnDist ALERT ";
        QTest::newRow("alert beats far, not own call")
            << true << true << true << 2000 << 3 << "Q2AAA"
            << "al"
            << "SigHi BtwnDist ALERT ";
        // 100 km is short of the 300 km minimum and no signal alert is set, so both texts stay
        // empty.
        QTest::newRow("nothing") << false << true << false << 100 << 0 << "Q2AAA"
                                 << ""
                                 << "";
    }
    void alertsAndTags()
    {
        QFETCH(bool, vhf);
        QFETCH(bool, distMode);
        QFETCH(bool, snrAlert);
        QFETCH(int, km);
        QFETCH(int, snr);
        QFETCH(QString, call);
        QFETCH(QString, tag);
        QFETCH(QString, words);
        RefreshSettings s = bandSettings(QStringLiteral("6"));
        s.vhfControlsShown = vhf;
        s.vhfDistMode = distMode;
        s.snrAlert = snrAlert;
        // One slider step is 50 km, so 6 stands for 300 km and 40 below for 2000 km.
        s.minDistanceSlider = 6;
        s.maxDistanceSlider = 40;
        s.callSign = QStringLiteral("Q1ABC");
        const SingleBandResult result = refreshSingleBand(
            SpotList{spot("2026-12-15 10:29", call, "50.294", snr, "Q9ZZZ", km)}, s, Now);
        // The diagnostic belongs to the whole refresh, not to a row. With a single spot in the
        // list it holds that spot's words alone.
        QCOMPARE(result.diagnostic, words);
        QCOMPARE(result.rows.size(), 1);
        QCOMPARE(result.rows[0][12], tag);
    }

    // A far HF spot is tagged on its band, and with "Far" its alert line goes into the mail;
    // the far-alert distance reaches half the Earth's circumference.
    void farSpotOnTwentyMetres()
    {
        const SpotList spots = {spot("2026-12-15 10:29", "Q1FAR", "14.097100", -21, "Q9VK", 18191)};
        RefreshSettings s = bandSettings(QStringLiteral("20"));
        s.far = true;
        // The far distance is 2000 km plus 50 km per step: 200 gives the 12000 in the tag below,
        // 360 gives 20000, and the 100 used in rowsOutliveTheCallersList() gives 7000.
        s.farSlider = 200;
        const SingleBandResult result = refreshSingleBand(spots, s, Now);
        QCOMPARE(result.rows.size(), 1);
        // The tag holds the spot's distance and then the limit it passed.
        QCOMPARE(result.rows[0][12], QStringLiteral("ld: 18191 12000"));
        // The mail line has the time, call, frequency, signal, reporter, locator and distance,
        // with a comma at the end. It differs from the line of AlertList, which adds units.
        QCOMPARE(result.currentAlert,
                 QStringLiteral("2026-12-15 10:29,Q1FAR,14.097100,-21,Q9VK,CD34,18191,"));
        s.farSlider = 360;
        QCOMPARE(s.farDistance(), 20000);
        // 18191 km is now short of the 20000 km limit, so the same spot gets no tag.
        QCOMPARE(refreshSingleBand(spots, s, Now).rows[0][12], QString());
    }

    void singleBandRows()
    {
        // The list runs from newest to oldest, as the time window needs. The third line has spaces
        // around its time and call, and the distances of 10, 700, 1200, 150 and 900 km are chosen
        // to fall on different sides of the windows set below.
        const SpotList spots = {
            spot("2026-12-15 10:29", "Q0SKIP", "50.294", 0, "Q9ZZZ", 10),
            spot("2026-12-15 10:29", "Q1ABC", "50.294", -3, "Q2XYZ", 700, "0.2"),
            spot(" 2026-12-15 10:28 ", " Q2DEF ", "50.294", 5, "Q3XYZ", 1200, "1.5"),
            spot("2026-12-15 10:27", "Q3GHI", "50.294", -20, "Q4XYZ", 150),
            spot("2026-12-15 10:20", "Q4JKL", "50.294", 1, "Q5XYZ", 900),
        };
        RefreshSettings s = bandSettings(QStringLiteral("6"));
        s.callSign = QStringLiteral("Q1ABC");

        // Every spot is examined, the newest (the first line) included.
        SingleBandResult all = refreshSingleBand(spots, s, Now);
        QCOMPARE(reportedCalls(all), QStringList({"Q0SKIP", "Q1ABC", "Q2DEF", "Q3GHI", "Q4JKL"}));
        // Twelve fields of the spot and the tag at index 12.
        QCOMPARE(all.rows[1].size(), 13);
        QCOMPARE(all.rows[1][7], QStringLiteral("0.2"));
        // The spaces around the received time are gone from the cell.
        QCOMPARE(all.rows[2][0], QStringLiteral("2026-12-15 10:28"));
        // 1.5 W goes through the same rounding as in watts_data() and is shown as "2".
        QCOMPARE(all.rows[2][7], QStringLiteral("2"));
        QCOMPARE(all.rows[1][12], QStringLiteral("mc :Q1ABC Q1ABC"));
        QCOMPARE(all.mySpots.size(), 1);
        // This form leaves out the fields between the signal and the reporter. Just the beginning
        // of the line is compared.
        QVERIFY(
            MySpotsLine(all.mySpots[0], false)
                .startsWith(QStringLiteral("2026-12-15 10:29,Q1ABC,50.294,-3,Q2XYZ,CD34,700,")));
        // The heading is there even when no alert was raised, so a body of one line means that
        // there is nothing to report.
        QCOMPARE(all.alertBody, QStringList({"Spotmira Alerts:-"}));
        QVERIFY(!all.stoppedEarly);

        // Time window of 5 minutes: the scan ends at the first spot not later than 10:24.
        s.timeWindow = true;
        SingleBandResult recent = refreshSingleBand(spots, s, Now);
        QCOMPARE(reportedCalls(recent), QStringList({"Q0SKIP", "Q1ABC", "Q2DEF", "Q3GHI"}));
        // Q4JKL of 10:20 ended the scan. Because it stops at the first spot that is too old, a
        // recent spot listed after an old one would not be reached.
        QVERIFY(recent.stoppedEarly);
        // The settings object is used again by every block below, so a limit must be switched off
        // before the next one is tried.
        s.timeWindow = false;

        // Lines limit: as many data rows as the slider says.
        s.linesLimit = true;
        s.linesMax = 2;
        QCOMPARE(refreshSingleBand(spots, s, Now).rows.size(), 2);
        s.linesLimit = false;

        // Distance window 500 km and up when the maximum lies below the minimum.
        s.vhfControlsShown = true;
        s.vhfDistMode = true;
        // A slider of 10 means 500 km, and the 2 below means 100 km. A maximum under the minimum
        // is taken as no upper limit, so 700, 1200 and 900 km stay while 10 and 150 km are
        // dropped.
        s.minDistanceSlider = 10;
        s.maxDistanceSlider = 2;
        QCOMPARE(reportedCalls(refreshSingleBand(spots, s, Now)),
                 QStringList({"Q1ABC", "Q2DEF", "Q4JKL"}));

        // An alert: between 500 and 1000 km at 0 dB or more, recent; far spots with "Far".
        s.maxDistanceSlider = 20;
        s.snrAlert = true;
        s.snrSlider = 30;
        // Q4JKL is ten minutes old at 10:30 and has to count as recent for its alert to be raised.
        s.intervalMinutes = 15;
        // The filters hide every row, yet alerts are still evaluated.
        s.filter.spotted = QStringLiteral("NONE");
        const SingleBandResult alerts = refreshSingleBand(spots, s, Now);
        QVERIFY(alerts.rows.isEmpty());
        const QString line = QStringLiteral("2026-12-15 10:20,Q4JKL,50.294,1,Q5XYZ,CD34,900,");
        QCOMPARE(alerts.alertBody, QStringList({QStringLiteral("Spotmira Alerts:-"), line}));
        QCOMPARE(alerts.currentAlert, line);
        // The first "BtwnDist " comes from Q1ABC, 700 km at -3 dB, and the other three words from
        // Q4JKL, 900 km at 1 dB. Q2DEF adds nothing, for all its 5 dB, because it is outside the
        // distance window.
        QCOMPARE(alerts.diagnostic, QStringLiteral("BtwnDist SigHi BtwnDist ALERT "));

        // MyCall mode shows what the windows let through, whatever the filters say.
        s.lastFetchBand = QStringLiteral("MyCall");
        const SingleBandResult myCall = refreshSingleBand(spots, s, Now);
        QCOMPARE(reportedCalls(myCall), QStringList({"Q1ABC", "Q4JKL"}));
        // The tags are the same as in the ordinary single-band refresh, so MyCall mode changes
        // which rows are shown and not how they are marked.
        QCOMPARE(myCall.rows[1][12], QStringLiteral("al"));
        QCOMPARE(myCall.rows[0][12], QStringLiteral("mc :Q1ABC Q1ABC"));
    }

    // The rows read their cells from the spot list they were made from: a new listing in
    // the caller's list changes nothing already shown; the grid reads them as a source.
    void rowsOutliveTheCallersList()
    {
        SpotList spots = {spot("2026-12-15 10:29", "Q1AAA", "14.0971", -5, "R1XX", 9000, "0.2"),
                          spot("2026-12-15 10:28", " Q1BBB ", "14.0972", -7, "R2XX", 120)};
        RefreshSettings s = bandSettings(QStringLiteral("20"));
        s.callSign = QStringLiteral("Q1BBB");
        s.far = true;
        s.farSlider = 100;
        SingleBandResult result = refreshSingleBand(spots, s, Now);
        // Replacing the caller's list here would empty or change the rows below if they referred
        // to this variable instead of holding on to the spots.
        spots = {QStringLiteral("a later listing")};
        // The rows are moved out of the result and shared, as the grid model needs a shared
        // source; result.rows is not to be used afterwards.
        const auto rows = std::make_shared<SingleBandRows>(std::move(result.rows));
        QCOMPARE(rows->rowCount(), 2);
        // cell() takes the column first, then the row counted from 0 without a caption row.
        QCOMPARE(rows->cell(1, 0), QStringLiteral("Q1AAA"));
        QCOMPARE(rows->cell(7, 0), QStringLiteral("0.2"));
        // 9000 km against the limit of 7000 km that a far slider of 100 gives.
        QCOMPARE(rows->cell(12, 0), QStringLiteral("ld: 9000 7000"));
        QCOMPARE(rows->cell(1, 1), QStringLiteral("Q1BBB"));
        QCOMPARE(rows->cell(12, 1), QStringLiteral("mc :Q1BBB Q1BBB"));
        // The source of the spot follows the tag; nothing lies beyond it.
        QCOMPARE(rows->cell(SingleBandRows::SourceColumn, 1), QStringLiteral("WSPRnet"));
        // Column 12 is the tag and 13 the source of the spot, so 14 is the first place past the
        // end and reads as an empty text.
        QCOMPARE(rows->cell(14, 1), QString());

        SpotGridModel grid;
        // Thirteen columns end with the tag, so the grid does not show the source column although
        // the rows could supply it.
        grid.setSize(13, 1);
        grid.showDataRows(rows);
        // Grid row 2 is the second spot, after the caption row. Its call comes without the spaces
        // it was received with.
        QCOMPARE(grid.row(2).mid(0, 3), QStringList({"2026-12-15 10:28", "Q1BBB", "14.0972"}));

        // The rows compare by their texts.
        const QVector<QStringList> texts = {rows->at(0), rows->at(1)};
        QVERIFY(*rows == texts);
        // Empty rows must differ from filled ones and, in the next check, equal an empty list of
        // texts.
        QVERIFY(!(SingleBandRows() == *rows));
        QVERIFY(SingleBandRows() == QVector<QStringList>());
    }

    // A compound call sends no grid, so the live listing's row lacks that cell and the later
    // cells move left. The refresh decides by the spot's fields (the power, SNR and distance
    // where they belong) and shows its cells as received: the row is shown and its alert
    // raised, where reading by place took the reporter's call for the power and dropped it.
    void compoundCallWithoutGridIsDecidedByMeaning()
    {
        // With the grid missing, the power is at place 6 instead of 7, the reporter at 7 instead
        // of 8, and the distance at 9 instead of 10.
        const QString line = QStringLiteral("2026-12-15 10:29,PJ4/K1ABC,50.294000,+3,0,+37,5.000,"
                                            "K1JT,FN20,1000,621,WSPR-2,");
        RefreshSettings s = bandSettings(QStringLiteral("6"));
        s.vhfControlsShown = true;
        s.vhfDistMode = true;
        s.minDistanceSlider = 6;
        s.maxDistanceSlider = 40;
        s.snrAlert = true;
        s.intervalMinutes = 15;
        // 1000 km lies between 300 and 2000 and the signal is +3, so the spot meets the conditions
        // of an alert if its fields are found where they really are.
        const SingleBandResult result = refreshSingleBand(sharedSpotsOf({line}), s, Now);
        QCOMPARE(result.rows.size(), 1);
        QCOMPARE(result.rows[0].mid(0, 6),
                 QStringList({"2026-12-15 10:29", "PJ4/K1ABC", "50.294000", "+3", "0", "+37"}));
        // Cell 7 shows the power, 5.000 made into "5", although the received line has the
        // reporter's call at that place.
        QCOMPARE(result.rows[0][7], QStringLiteral("5"));
        QCOMPARE(result.rows[0][12], QStringLiteral("al"));
        // Read by its place, the distance would be the 621 that follows it in the line.
        QCOMPARE(result.rows.distance(0), 1000);
        QVERIFY(result.rows.flags(0).alert);
        // The reporter, the locator and the distance are the right ones in spite of the shift, and
        // the signal keeps its plus sign as received.
        const QString alertLine =
            QStringLiteral("2026-12-15 10:29,PJ4/K1ABC,50.294000,+3,K1JT,FN20,1000,");
        QCOMPARE(result.alertBody, QStringList({QStringLiteral("Spotmira Alerts:-"), alertLine}));
        AlertList alerts;
        // An alert on 6 m is recorded without either far option, so both are false. The return
        // value is the number of lines added.
        QCOMPARE(recordAlertRows(alerts, result.rows, s.band, false, false, 5), 1);
        QCOMPARE(alerts.lines(),
                 QStringList({"2026-12-15 10:29,PJ4/K1ABC,50.294000,+3dBm,K1JT,1000Km. "}));
    }

    // The marks of a row are the refresh's flags, never words found in its tag: a call sign
    // given in lower case whose tag holds "al" and "ld" is one's own call, no alert and no
    // far spot, and is not recorded as one (tst_grid_painting: nor painted as one).
    void rowMarksAreTheRefreshsFlags()
    {
        RefreshSettings s = bandSettings(QStringLiteral("6"));
        // Small letters matter here: in capitals the call would hold neither "al" nor "ld" as the
        // tags write them.
        s.callSign = QStringLiteral("q1ald");
        s.far = true;
        const SingleBandResult result = refreshSingleBand(
            SpotList{spot("2026-12-15 10:29", "Q1ALD", "50.294", 0, "Q9ZZZ", 900)}, s, Now);
        QCOMPARE(result.rows.size(), 1);
        QCOMPARE(result.rows[0][12], QStringLiteral("mc :q1ald Q1ALD"));
        const AlertFlags flags = result.rows.flags(0);
        QVERIFY(flags.ownCall);
        QVERIFY(!flags.alert);
        QVERIFY(!flags.far);
        AlertList alerts;
        // The first option is "Far". It is on, so that a far mark wrongly read from the tag would
        // be recorded and break the count of 0.
        QCOMPARE(recordAlertRows(alerts, result.rows, s.band, true, false, 5), 0);
        // The decision for a single row must agree with the count from the whole table.
        QVERIFY(!recordsAlert(s.band, flags, true, false));
    }

    void unreadableNumbersSkipOnlyThatSpot()
    {
        // The second spot has a signal of "x" and the third a power of "five". The fourth leaves
        // signal and distance empty, and the fifth has no commas at all.
        const SpotList spots = {
            spot("2026-12-15 10:29", "Q0SKIP", "50.294", 0, "Q9ZZZ", 10),
            QStringLiteral("2026-12-15 10:29,Q1BAD,50.294,x,0,AB12,37,5,Q2XYZ,CD34,700,1,"),
            QStringLiteral("2026-12-15 10:29,Q2BAD,50.294,1,0,AB12,37,five,Q2XYZ,CD34,700,1,"),
            QStringLiteral("2026-12-15 10:29,Q3EMPTY,50.294,,0,AB12,37,5,Q2XYZ,CD34,,1,"),
            QStringLiteral("garbage"),
            spot("2026-12-15 10:28", "Q4GOOD", "50.294", 5, "Q3XYZ", 1200),
        };
        const SingleBandResult result = refreshSingleBand(spots, bandSettings("6"), Now);
        // Text that is no number drops the spot, while an empty field does not, so Q3EMPTY stays.
        // "garbage" has no second field, which reads as empty, and its row appears with a blank
        // call. The good spot after them is still reached.
        QCOMPARE(reportedCalls(result), QStringList({"Q0SKIP", "Q3EMPTY", "", "Q4GOOD"}));
    }

    // 630 m spots are listed in a column of their own, captioned "630", apart from 2200 m.
    void allBandsListSixHundredThirtyMetres()
    {
        const SpotList spots = {spot("2026-12-15 10:28", "Q1MF", "0.475686", 0, "Q9ZZZ", 10),
                                spot("2026-12-15 10:28", "Q2LF", "0.137500", 0, "Q9ZZZ", 10)};
        AllBandsTable table;
        // A table is started before its first refresh(), as allBands() also does.
        table.restart();
        table.refresh(spots, bandSettings(QStringLiteral("All")));
        const QStringList captions = BandTable::allBandsCaptions();
        // There is one caption per column, so a position found among the captions can be used as a
        // column number below.
        QCOMPARE(captions.size(), AllBandsTable::Columns);
        const int mf = int(captions.indexOf(QStringLiteral("630")));
        const int lf = int(captions.indexOf(QStringLiteral("2190")));
        // indexOf() gives -1 for a caption that is not there, and this check stops the test before
        // such a number is used as a column.
        QVERIFY(mf > 0 && lf >= 0 && mf != lf);
        // Row 0 of a column is left blank and the calls begin at row 1. value() gives an empty
        // text instead of failing when the column is shorter.
        QCOMPARE(table.column(mf).value(1), QStringLiteral("Q1MF"));
        QCOMPARE(table.column(lf).value(1), QStringLiteral("Q2LF"));
    }

    void allBands()
    {
        RefreshSettings s = bandSettings(QStringLiteral("All"));
        s.callSign = QStringLiteral("Q1ABC");
        // This would hide the Q1ABC spots in the single-band layout. The all-bands table lists
        // them all the same.
        s.filter.exclusion = QStringLiteral("Q1");
        const SpotList spots = {
            spot("2026-12-15 10:28", "Q1ABC", "14.0971", 0, "Q9ZZZ", 10),
            spot("2026-12-15 10:29", "Q1ABC", "14.0972", 0, "Q8ZZZ", 10),
            spot("2026-12-15 10:26", "Q2DEF", "7.0401", 0, "Q8ZZZ", 10),
            spot("2026-12-15 10:25", "q1abc", "7.0402", 0, "Q8ZZZ", 10),
            spot("2026-12-15 07:42", "Q3GHI", "14.0973", 0, "Q8ZZZ", 10),
        };
        // The index of a frequency's band is also its column in the table.
        const int twenty = BandIndex(14.0971);
        const int forty = BandIndex(7.0401);
        AllBandsTable table;
        table.restart();
        const AllBandsTable::Result result = table.refresh(spots, s);
        // The grid holds rows up to the longest column; each column ends in blanks.
        QCOMPARE(table.column(twenty), QStringList({"", "Q1ABC", "Q3GHI"}));
        // The call received as "q1abc" is listed in capitals. In the 20 m column above, Q1ABC was
        // heard twice and has one entry.
        QCOMPARE(table.column(forty), QStringList({"", "Q2DEF", "Q1ABC"}));
        // Counts the blank row 0 along with the two calls, so it is also the row where the next
        // call will go.
        QCOMPARE(table.fillCounter(twenty), 3);
        QCOMPARE(result.rowCount, 3);
        // The oldest time, taken here from the last line of the listing.
        QCOMPARE(result.firstSpotTime, QStringLiteral("07:42 UTC"));
        // The last spot time is the newest spot's: the listing's first line.
        QCOMPARE(result.lastSpotTime, QStringLiteral("10:28 UTC"));
        // Own spots in the all-bands form, fields as they stand.
        QCOMPARE(result.mySpots.size(), 2);
        // In this form the frequency, the signal and the reporter's fields follow as received,
        // again without the fields between the signal and the reporter.
        QCOMPARE(MySpotsLine(result.mySpots[0], true),
                 QStringLiteral("2026-12-15 10:28,Q1ABC,14.0971,0,Q9ZZZ,CD34,10,"));
        // Each spot with the cell that lists its call, for the map.
        QCOMPARE(result.shown->spots->size(), spots.size());
        // There is one place for each spot in the same order, so places[i] tells where spots[i] is
        // listed.
        QCOMPARE(result.shown->places.size(), size_t(spots.size()));
        QCOMPARE(result.shown->places[1].column, twenty);
        // The second spot of Q1ABC added no entry of its own, so it points to the cell that the
        // first one made.
        QCOMPARE(result.shown->places[1].row, 1);
        QCOMPARE(result.shown->places[2].column, forty);
        QCOMPARE(result.shown->places[2].row, 1);
        // A lower-case call is listed, and found, in upper case.
        QCOMPARE(result.shown->places[3].column, forty);
        QCOMPARE(result.shown->places[3].row, 2);

        // Between fetches the table only grows; a new fetch starts it again.
        QCOMPARE(
            table.refresh({spots[0], spot("2026-12-15 10:29", "Q5NEW", "14.0974", 0, "Q8", 1)}, s)
                .rowCount,
            4);
        // Q3GHI is not in this second listing but keeps its row, Q1ABC is not entered again, and
        // Q5NEW is added below them, which makes four rows with the blank one.
        QCOMPARE(table.column(twenty).mid(1, 3), QStringList({"Q1ABC", "Q3GHI", "Q5NEW"}));
        table.restart();
        table.refresh({spots[2], spots[2]}, s);
        // The same spot given twice yields one entry, and nothing from before the restart is left.
        QCOMPARE(table.column(forty), QStringList({"", "Q2DEF"}));
        // The 40 m column is two rows long, so the 20 m column is filled up to the same length
        // with a single space, which differs from the empty text in row 0.
        QCOMPARE(table.column(twenty), QStringList({"", " "}));
    }
};

// Runs without an application object, which these tests do not need as they show no widgets. The
// moc include that follows supplies the code for the Q_OBJECT class defined in this source file.
QTEST_APPLESS_MAIN(TestRefreshEngine)
#include "tst_refresh_engine.moc"
