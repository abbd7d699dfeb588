// libFuzzer target for the reader of WSJT-X's UDP messages: every datagram is read without a
// fault, and what it takes is what a plain QDataStream reading of the same bytes gives (the
// fields of the types read, WSJT-X's own way of reading them). A WSPR decode taken makes a
// spot that is what a reading of its line gives. Any difference aborts.
#include "fuzz_check.h"
#include "receiver/wsjtx_listener.h"
#include "receiver/wsjtx_message.h"
#include "support/same_spot.h"

#include <QDataStream>
#include <QStringDecoder>
#include <QTimeZone>

#include <cstdint>

using namespace spotmira;
using spotmira::fuzz::require;

namespace {

// A QByteArray of UTF-8 as WSJT-X reads it, or none when its bytes are not UTF-8.
std::optional<QString> utf8(QDataStream &in)
{
    QByteArray bytes;
    in >> bytes;
    // Stateless makes a sequence cut off at the end of the bytes count as an error at once,
    // instead of being held back for a next call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The plain reading: true when the reference takes the datagram, its fields compared with
// `message`'s.
bool plainTakes(const QByteArray &bytes, const Wsjtx::Message &message, bool compare)
{
    if (bytes.size() > Wsjtx::MostDatagramBytes)
        return false;
    QDataStream in(bytes);
    // Integers read the same under every stream version, so the header can be read before the
    // schema is known.
    quint32 magic = 0, schema = 0, type = 0;
    in >> magic >> schema >> type;
    if (in.status() != QDataStream::Ok || magic != Wsjtx::Magic || schema < 2 || schema > 3 ||
        type > Wsjtx::HighestType)
        return false;
    // The version must be set before the id and the body are read, since the schema names the
    // encoding of what follows.
    in.setVersion(schema == 3 ? QDataStream::Qt_5_4 : QDataStream::Qt_5_2);
    const std::optional<QString> id = utf8(in);
    if (in.status() != QDataStream::Ok || !id)
        return false;
    if (compare)
        require(*id == message.id && type == quint32(message.type), "id and type");
    // A type without a branch below is taken on its header and id alone, its body left unread.
    bool ok = true;
    if (type == 0) {
        quint32 maxSchema = 0;
        in >> maxSchema;
        const auto version = utf8(in);
        const auto revision = utf8(in);
        ok = version && revision;
        if (compare && ok && in.status() == QDataStream::Ok) {
            const auto &beat = std::get<Wsjtx::Heartbeat>(message.body);
            require(beat.maxSchema == maxSchema && beat.version == *version &&
                        beat.revision == *revision,
                    "heartbeat");
        }
    } else if (type == 1) {
        quint64 dial = 0;
        bool flag = false;
        quint32 df = 0;
        in >> dial;
        const auto mode = utf8(in);
        // A text that is not UTF-8 stops this chain early and leaves the stream out of step, which
        // is harmless: ok is already false, so the datagram is refused whatever the later reads
        // give.
        ok = mode && utf8(in) && utf8(in) && utf8(in);
        in >> flag >> flag >> flag >> df >> df;
        const auto deCall = utf8(in);
        const auto deGrid = utf8(in);
        ok = ok && deCall && deGrid;
        if (compare && ok && in.status() == QDataStream::Ok) {
            const auto &status = std::get<Wsjtx::Status>(message.body);
            require(status.dialHertz == dial && status.mode == *mode && status.deCall == *deCall &&
                        status.deGrid == *deGrid,
                    "status");
        }
    } else if (type == 10) {
        bool isNew = false, offAir = false;
        quint32 ms = 0;
        qint32 snr = 0, drift = 0, dbm = 0;
        double dt = 0;
        quint64 hertz = 0;
        in >> isNew >> ms >> snr >> dt >> hertz >> drift;
        const auto call = utf8(in);
        const auto grid = utf8(in);
        in >> dbm >> offAir;
        // The time must fall within one day: 86399999 ms is 23:59:59.999, and 86400000 is refused.
        ok = call && grid && ms < 86400000;
        if (compare && ok && in.status() == QDataStream::Ok) {
            const auto &d = std::get<Wsjtx::WsprDecode>(message.body);
            // The bytes of the double are compared because a NaN from the datagram would not equal
            // itself under ==.
            require(d.isNew == isNew && d.msecsSinceMidnight == ms && d.snr == snr &&
                        std::memcmp(&d.deltaTime, &dt, sizeof dt) == 0 && d.hertz == hertz &&
                        d.drift == drift && d.call == *call && d.grid == *grid && d.dbm == dbm &&
                        d.offAir == offAir,
                    "WSPR decode");
        }
    }
    // A read past the end leaves the status failed through later reads, so one test here covers
    // the whole body. Bytes left over after the fields do not refuse the datagram.
    return ok && in.status() == QDataStream::Ok;
}

} // namespace

// The plain reading runs twice: first for the outcome alone, as a refused datagram has no fields
// to compare, then with its fields once both sides have taken it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const Wsjtx::Reading reading = Wsjtx::read(bytes);
    require(reading.ok() == plainTakes(bytes, reading.message, false), "outcome");
    if (!reading.ok()) {
        require(reading.message.id.isEmpty(), "nothing kept of a refused datagram");
        return 0;
    }
    plainTakes(bytes, reading.message, true);
    if (const auto *decode = std::get_if<Wsjtx::WsprDecode>(&reading.message.body)) {
        WsjtxInstance instance;
        instance.id = reading.message.id;
        instance.deCall = QStringLiteral("K1ABC");
        instance.deGrid = QStringLiteral("FN42");
        // One minute past midnight makes the date matter: a decode at 23:58 (86280000 ms) put on
        // this same day would lie ahead of the clock and fail the last check below.
        const QDateTime now(QDate(2027, 1, 1), QTime(0, 1), Qt::UTC);
        const WsjtxSpotReading spot = wsjtxSpot(*decode, instance, now);
        // Exactly one of the two must be present: a spot with a failure text aborts, and so does
        // neither.
        require(spot.spot.has_value() != !spot.failure.isEmpty(), "spot or reason");
        if (spot.spot) {
            require(testing::spotDifference(spot.spot->spot, Spot::fromLine(spot.spot->spot.line()))
                        .isEmpty(),
                    "spot as its line reads");
            require(*spot.spot->spot.time() <= now.toSecsSinceEpoch(),
                    "slot not ahead of the clock");
        }
    }
    return 0;
}
