// Writes fetches into a history file as Spotmira does, one transaction each, and says
// "committed <n>" after each commit: the other end of the two-writers and kill tests.
// Arguments: file, fetches, spots per fetch, salt (calls of its own), first fetch.
#include "history/history_store.h"
#include "history_fixture.h"

#include <QCoreApplication>

#include <cstdio>

using namespace spotmira;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 6)
        return 2;
    HistoryStore store;
    const QString failure = store.open(arguments.at(1));
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    const int fetches = arguments.at(2).toInt();
    const int size = arguments.at(3).toInt();
    const int salt = arguments.at(4).toInt();
    const int first = arguments.at(5).toInt();
    for (int fetch = first; fetch < first + fetches; ++fetch) {
        QList<HistorySpot> spots;
        for (const QString &line : testing::spotLines(
                 testing::fixtureSpots(size, testing::FixtureStart + fetch * 86400LL, salt))) {
            spots << *historySpotOf(Spot::fromLine(line), SpotSource::Wsprnet);
        }
        const HistoryStore::Written written = store.store(spots);
        if (!written.failure.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(written.failure));
            return 1;
        }
        std::printf("committed %d %lld\n", fetch, qint64(written.added));
        std::fflush(stdout);
    }
    return 0;
}
