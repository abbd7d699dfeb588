/*
 * Turns one datagram into a Message or a reason for its refusal, and builds the Replay request
 * that goes the other way. read checks size, magic, schema and type in that order, takes the id,
 * then hands the same Fields to the function that reads the body of that type. A failure sticks:
 * later reads yield zeros and empty texts, so the body functions run straight through and read
 * looks at the outcome once, at its end. The order of the reading calls is the layout of the
 * message, so it cannot be rearranged.
 */
#include "receiver/wsjtx_message.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringDecoder>

#include <bit>
#include <type_traits>

namespace spotmira::Wsjtx {

namespace {

// The length QDataStream writes for a null QByteArray, as distinct from 0 for an empty one. It has
// to be told apart before the length check, which would refuse it as too long.
constexpr quint32 NullLength = 0xffffffff;
constexpr quint32 MsecsPerDay = 86400000;

// A big-endian reading of a datagram's bytes, as QDataStream writes them. A read past the
// end fails the reading with the name of the field; every later read then fails too.
class Fields {
public:
    explicit Fields(QByteArrayView bytes) : m_at(bytes.data()), m_end(bytes.data() + bytes.size())
    {
    }

    const QString &failure() const { return m_failure; }
    bool failed() const { return !m_failure.isEmpty(); }

    // Builds the value from the most significant byte down, whatever the byte order of the host.
    // The shifting is done unsigned and the sign appears in the last cast: ff ff ff fd becomes
    // 0xfffffffd, which is -3 as a qint32.
    template <typename T> T number(const char *field)
    {
        // Kept because take moves m_at past the bytes about to be read.
        const char *const from = m_at;
        if (!take(sizeof(T), field))
            return T{};
        using Unsigned = std::make_unsigned_t<T>;
        Unsigned value = 0;
        // Without the quint8 cast a byte of 0x80 or more could be sign-extended, where char is
        // signed, and overwrite the higher bits.
        for (size_t i = 0; i < sizeof(T); ++i)
            value = Unsigned(Unsigned(value << 8) | quint8(from[i]));
        return T(value);
    }
    bool flag(const char *field) { return number<quint8>(field) != 0; }
    double real(const char *field) { return std::bit_cast<double>(number<quint64>(field)); }

    // A QByteArray of UTF-8 as a text; the null array is the empty text.
    QString text(const char *field)
    {
        const quint32 length = number<quint32>(field);
        if (failed() || length == NullLength)
            return {};
        // Compared with the bytes left before any view is made: with 10 bytes left, a length of 11
        // fails and 10 is taken.
        if (length > quint32(m_end - m_at)) {
            fail(QStringLiteral("the %1 text is longer than the datagram")
                     .arg(QLatin1String(field)));
            return {};
        }
        const QByteArrayView bytes(m_at, qsizetype(length));
        m_at += length;
        // ASCII bytes mean the same in Latin-1 and UTF-8, so such a text needs no decoder.
        bool ascii = true;
        for (const char c : bytes)
            ascii = ascii && quint8(c) < 0x80;
        if (ascii)
            return QString::fromLatin1(bytes);
        // Stateless makes a sequence cut off at the end an error instead of something held back
        // for a next call: a text ending in a lone 0xc3 is refused.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode returns a lazy object; storing it as a QString runs the conversion, which must
        // happen before hasError is asked.
        QString decoded = utf8.decode(bytes);
        if (utf8.hasError()) {
            fail(QStringLiteral("the %1 text is not UTF-8").arg(QLatin1String(field)));
            return {};
        }
        return decoded;
    }

    // The first reason stays, since later failures merely follow from it. `why` must not be empty,
    // because an empty m_failure means success.
    void fail(const QString &why)
    {
        if (!failed())
            m_failure = why;
        m_at = m_end;
    }

private:
    // Moves past `size` bytes; false, and the reading failed, when there are fewer.
    bool take(size_t size, const char *field)
    {
        if (failed())
            return false;
        if (size_t(m_end - m_at) < size) {
            fail(QStringLiteral("the datagram ends within the %1").arg(QLatin1String(field)));
            return false;
        }
        m_at += size;
        return true;
    }

    const char *m_at;
    const char *m_end;
    QString m_failure;
};

Heartbeat heartbeat(Fields &in)
{
    Heartbeat beat;
    beat.maxSchema = in.number<quint32>("maximum schema");
    beat.version = in.text("version");
    beat.revision = in.text("revision");
    return beat;
}

Status status(Fields &in)
{
    Status status;
    status.dialHertz = in.number<quint64>("dial frequency");
    status.mode = in.text("mode");
    // Unwanted fields still have to be read: texts vary in length, so the place of the DE call is
    // known only after passing each one before it.
    in.text("DX call");
    in.text("report");
    in.text("Tx mode");
    in.flag("Tx enabled");
    in.flag("transmitting");
    in.flag("decoding");
    in.number<quint32>("Rx DF");
    in.number<quint32>("Tx DF");
    status.deCall = in.text("DE call");
    status.deGrid = in.text("DE grid");
    // The fields after these (DX grid, Tx watchdog, sub-mode, ...) came with later versions;
    // none is read.
    return status;
}

WsprDecode wsprDecode(Fields &in)
{
    WsprDecode decode;
    decode.isNew = in.flag("New");
    decode.msecsSinceMidnight = in.number<quint32>("time");
    // 86399999 is the last time accepted; 86400000 would already be the next day.
    if (!in.failed() && decode.msecsSinceMidnight >= MsecsPerDay)
        in.fail(QStringLiteral("the slot time is not a time of day"));
    decode.snr = in.number<qint32>("SNR");
    decode.deltaTime = in.real("delta time");
    decode.hertz = in.number<quint64>("frequency");
    decode.drift = in.number<qint32>("drift");
    decode.call = in.text("call");
    decode.grid = in.text("grid");
    decode.dbm = in.number<qint32>("power");
    decode.offAir = in.flag("off air");
    return decode;
}

} // namespace

Reading read(QByteArrayView datagram)
{
    Reading reading;
    if (datagram.size() > MostDatagramBytes) {
        reading.failure = QStringLiteral("an oversized datagram of %1 bytes").arg(datagram.size());
        return reading;
    }
    Fields in(datagram);
    const quint32 magic = in.number<quint32>("magic number");
    if (in.failed()) {
        reading.failure =
            QStringLiteral("a datagram of %1 bytes is too short").arg(datagram.size());
        return reading;
    }
    if (magic != Magic) {
        reading.failure = QStringLiteral("not a WSJT-X message (magic number %1)")
                              .arg(magic, 8, 16, QLatin1Char('0'));
        return reading;
    }
    Message &message = reading.message;
    message.schema = in.number<quint32>("schema");
    if (!in.failed() && (message.schema < LowestSchema || message.schema > HighestSchema))
        in.fail(QStringLiteral("an unknown schema %1").arg(message.schema));
    const quint32 type = in.number<quint32>("type");
    if (!in.failed() && type > HighestType)
        in.fail(QStringLiteral("an unknown message type %1").arg(type));
    // A number above HighestType may be cast here, but the reading has then failed, so the switch
    // is not reached and the message is emptied below.
    message.type = Type(type);
    message.id = in.text("id");
    if (!in.failed()) {
        switch (message.type) {
        case Type::Heartbeat:
            message.body = heartbeat(in);
            break;
        case Type::Status:
            message.body = status(in);
            break;
        case Type::WsprDecode:
            message.body = wsprDecode(in);
            break;
        case Type::Clear:
            message.body = Clear{};
            break;
        case Type::Close:
            message.body = Close{};
            break;
        // Known types without a reader count as good messages; their fields stay unread.
        default:
            message.body = Other{};
            break;
        }
    }
    if (in.failed()) {
        reading.failure = in.failure();
        // Clears what was filled in before the failure, so a refused datagram gives no half-read
        // message.
        reading.message = {};
    }
    return reading;
}

QByteArray replayRequest(const QString &id, quint32 schema)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(schema >= 3 ? QDataStream::Qt_5_4 : QDataStream::Qt_5_2);
    // The same order read expects. The id goes out as a QByteArray, a length and UTF-8 bytes,
    // where a QString would be written as UTF-16. For "WSJT-X" that makes 4 + 4 + 4 + 4 + 6 = 22
    // bytes.
    out << Magic << schema << quint32(Type::Replay) << id.toUtf8();
    return bytes;
}

} // namespace spotmira::Wsjtx
