// Reading WSJT-X's UDP messages (a WSPR decoding period's worth: Heartbeats, a Status, WSPR
// decodes) against a plain QDataStream reading of the same bytes into the same fields: what
// reading them costs at the least. The reader also checks every length and time and makes
// the texts QStrings; the goal is at most 3 times the plain reading.
#include "paired_timing.h"
#include "receiver/wsjtx_message.h"
#include "support/wsjtx_datagrams.h"

#include <QDataStream>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

QList<QByteArray> datagrams(int count)
{
    const WsjtxWriter writer(QStringLiteral("WSJT-X"), 2);
    static const char *const Calls[] = {"G4XYZ", "DL1ABC", "PJ4/K1ABC", "VK2XYZ", "JA1QRP"};
    static const char *const Grids[] = {"IO91", "JO62qm", "", "QF56", "PM95"};
    QList<QByteArray> made;
    for (int i = 0; i < count; ++i) {
        if (i % 20 == 0) {
            made << writer.heartbeat();
        } else if (i % 20 == 1) {
            made << writer.status();
        } else {
            WsjtxDecodeFields decode;
            decode.time = QTime(i % 24, (i * 2) % 60);
            decode.snr = -(i % 30);
            decode.hertz = 14097000 + quint64(i * 7 % 200);
            decode.call = QString::fromLatin1(Calls[i % 5]);
            decode.grid = QString::fromLatin1(Grids[i % 5]);
            decode.dbm = 20 + i % 20;
            made << writer.wsprDecode(decode);
        }
    }
    return made;
}

// The same fields read with QDataStream as WSJT-X itself reads them, checked for nothing
// but the stream's status.
qint64 plainRead(const QByteArray &bytes)
{
    QDataStream in(bytes);
    quint32 magic = 0, schema = 0, type = 0;
    QByteArray id;
    in >> magic >> schema >> type;
    in.setVersion(QDataStream::Qt_5_2);
    in >> id;
    qint64 sum = qint64(type) + id.size();
    if (type == 0) {
        quint32 maxSchema = 0;
        QByteArray version, revision;
        in >> maxSchema >> version >> revision;
        sum += maxSchema + version.size();
    } else if (type == 1) {
        quint64 dial = 0;
        QByteArray mode, dxCall, report, txMode, deCall, deGrid;
        bool flag = false;
        quint32 df = 0;
        in >> dial >> mode >> dxCall >> report >> txMode >> flag >> flag >> flag >> df >> df >>
            deCall >> deGrid;
        sum += qint64(dial) + deCall.size() + deGrid.size();
    } else if (type == 10) {
        bool isNew = false, offAir = false;
        quint32 ms = 0;
        qint32 snr = 0, drift = 0, dbm = 0;
        double dt = 0;
        quint64 hertz = 0;
        QByteArray call, grid;
        in >> isNew >> ms >> snr >> dt >> hertz >> drift >> call >> grid >> dbm >> offAir;
        sum += ms + qint64(hertz) + call.size() + grid.size() + dbm + offAir;
    }
    return in.status() == QDataStream::Ok ? sum : -1;
}

qint64 programRead(const QByteArray &bytes)
{
    const Wsjtx::Reading reading = Wsjtx::read(bytes);
    if (!reading.ok())
        return -1;
    qint64 sum = qint64(reading.message.type) + reading.message.id.size();
    if (const auto *d = std::get_if<Wsjtx::WsprDecode>(&reading.message.body))
        sum += d->msecsSinceMidnight + qint64(d->hertz) + d->call.size() + d->grid.size();
    return sum;
}

void BM_WsjtxDatagrams(benchmark::State &state)
{
    const QList<QByteArray> all = datagrams(int(state.range(0)));
    for (const QByteArray &bytes : all) {
        if (programRead(bytes) < 0 || plainRead(bytes) < 0) {
            state.SkipWithError("a generated datagram is not read");
            return;
        }
    }
    bench::timePaired(
        state,
        [&] {
            qint64 sum = 0;
            for (const QByteArray &bytes : all)
                sum += plainRead(bytes);
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            qint64 sum = 0;
            for (const QByteArray &bytes : all)
                sum += programRead(bytes);
            benchmark::DoNotOptimize(sum);
        });
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WsjtxDatagrams)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
