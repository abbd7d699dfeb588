#include "spots/spot.h"

#include <QTest>

using namespace spotmira;

// A spot is read once from its line: the cells by place as received, the fields by meaning
// (the live form's fourteen cells and the older twelve, a compound call's empty grid), the
// numbers by one rule.
class TestSpot : public QObject {
    Q_OBJECT
private slots:
    void forms_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("understood");
        QTest::addColumn<QString>("txGrid");
        QTest::addColumn<QString>("rxCall");
        QTest::addColumn<int>("km");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("placeEleven");
        QTest::newRow("live, fourteen cells")
            << "2026-10-14 12:52,EA8BFK,14.095600,-22,0,IL38,+37,5.000,K1JT,FN20,5420,3368,"
               "WSPR-2,"
            << true << "IL38"
            << "K1JT" << 5420 << "WSPR-2"
            << "5420";
        QTest::newRow("live, version given")
            << "2026-10-14 12:52,EA8BFK,14.095600,+1,0,IL38,+37,5.000,K1JT,FN20,5420,3368,"
               "WSPR-2,2.6.1,"
            << true << "IL38"
            << "K1JT" << 5420 << "WSPR-2"
            << "5420";
        QTest::newRow("older, twelve cells")
            << "2026-10-14 12:52,G4ABC,14.097100,-5,0,IO91,37,5,K1JT,FN20,5400,3355," << true
            << "IO91"
            << "K1JT" << 5400 << ""
            << "5400";
        // A compound call sends no grid: by place the later cells move left, by meaning the
        // grid is empty and the distance stays the distance.
        QTest::newRow("compound call, grid empty")
            << "2026-10-14 12:52,PJ4/K1ABC,14.095600,-22,0,+37,5.000,K1JT,FN20,5420,3368,"
               "WSPR-2,"
            << true << ""
            << "K1JT" << 5420 << "WSPR-2"
            << "3368";
        // A line whose cells cannot be told is read by place.
        QTest::newRow("form unknown")
            << "2026-10-14 12:52,Q1AB,14.095600,-22,0,JO01,+37,5.000,K1JT,FN20," << false << "JO01"
            << "K1JT" << -1 << ""
            << "";
    }
    void forms()
    {
        QFETCH(QString, line);
        const Spot spot = Spot::fromLine(line, SpotSource::WsprLive);
        QCOMPARE(spot.line(), line);
        QCOMPARE(spot.source(), SpotSource::WsprLive);
        QFETCH(bool, understood);
        QCOMPARE(spot.understood(), understood);
        QFETCH(QString, txGrid);
        QCOMPARE(spot.txGrid().toString(), txGrid);
        QFETCH(QString, rxCall);
        QCOMPARE(spot.rxCall().toString(), rxCall);
        QFETCH(int, km);
        QCOMPARE(spot.km().value_or(-1), km);
        QFETCH(QString, mode);
        QCOMPARE(spot.mode().toString(), mode);
        QFETCH(QString, placeEleven);
        QCOMPARE(spot.cell(11).toString(), placeEleven);
        QCOMPARE(spot.time(),
                 QDateTime(QDate(2026, 10, 14), QTime(12, 52), Qt::UTC).toSecsSinceEpoch());
    }

    void values()
    {
        const Spot spot = Spot::fromLine(
            QStringLiteral(" 2026-10-14 12:52 ,Q1ABC, 50.294512 ,+5, -1 ,JO01, 23 , 0.200 ,Q2XYZ,"
                           "IO91,  ,x1,WSPR-2,"));
        QCOMPARE(spot.time(),
                 QDateTime(QDate(2026, 10, 14), QTime(12, 52), Qt::UTC).toSecsSinceEpoch());
        QCOMPARE(spot.hertz(), 50294512);
        QCOMPARE(spot.megahertz(), 50.294512);
        QVERIFY(spot.band() && spot.band()->name == "6 m");
        QCOMPARE(spot.snr(), 5);
        QCOMPARE(spot.drift(), -1);
        QCOMPARE(spot.dbm(), 23);
        QCOMPARE(spot.wattsText().toString(), QStringLiteral("0.200"));
        // A blank distance is absent and says so; a bad number is absent.
        QVERIFY(!spot.km());
        QVERIFY(spot.isBlank(SpotField::Km));
        QVERIFY(!spot.miles());
        QVERIFY(!spot.isBlank(SpotField::Miles));
        // Cells by place keep their blanks.
        QCOMPARE(spot.cell(3).toString(), QStringLiteral(" 50.294512 "));

        const Spot bad = Spot::fromLine(QStringLiteral("yesterday,Q1ABC,fourteen,,,,,,,,,,"));
        QVERIFY(!bad.time());
        QVERIFY(!bad.hertz());
        QVERIFY(!bad.megahertz());
        QVERIFY(!bad.band());
        QVERIFY(!bad.snr());
        QCOMPARE(Spot().line(), QString());
        QVERIFY(!Spot().txCall().size());
    }

    void listsShareTheirLines()
    {
        const QStringList lines = {
            QStringLiteral("2026-10-14 12:52,EA8BFK,14.095600,-22,0,IL38,+37,5.000,K1JT,FN20,"
                           "5420,3368,WSPR-2,"),
            QStringLiteral("2026-10-14 12:52,Q1ABC,14.095601,-21,0,IL38,+37,5.000,K1JT,FN20,"
                           "5420,3368,WSPR-2,")};
        const Spots spots = sharedSpotsOf(lines, SpotSource::Wsprnet);
        QCOMPARE(spots->size(), 2);
        QCOMPARE(linesOf(*spots), lines);
        QCOMPARE(spots->at(1).txCall().toString(), QStringLiteral("Q1ABC"));
        // A copy reads the same cells after the first is gone.
        Spot copy;
        {
            const Spot first = Spot::fromLine(lines.at(0));
            copy = first;
        }
        QCOMPARE(copy.rxGrid().toString(), QStringLiteral("FN20"));
    }
};

QTEST_GUILESS_MAIN(TestSpot)
#include "tst_spot.moc"
