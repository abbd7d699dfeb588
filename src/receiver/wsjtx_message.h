#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <variant>

namespace spotmira::Wsjtx {

// WSJT-X's UDP messages (its Network/NetworkMessage.hpp): a big-endian QDataStream of the
// magic, the schema, the type and the sending instance's id, then the type's fields. New
// fields are only ever appended, so bytes after the fields read are left alone.
inline constexpr quint32 Magic = 0xadbccbda;
// The QDataStream versions WSJT-X speaks: 2 = Qt 5.2, 3 = Qt 5.4. WSJT-X starts at 2 and
// goes higher only when a server's Heartbeat offers it.
inline constexpr quint32 LowestSchema = 2;
inline constexpr quint32 HighestSchema = 3;
// Every message WSJT-X sends fits in far less; a larger datagram is not one of them.
inline constexpr qsizetype MostDatagramBytes = 16384;

// The message types, never reordered.
enum class Type : quint32 {
    Heartbeat = 0,
    Status = 1,
    Decode = 2,
    Clear = 3,
    Reply = 4,
    QsoLogged = 5,
    Close = 6,
    Replay = 7,
    HaltTx = 8,
    FreeText = 9,
    WsprDecode = 10,
    Location = 11,
    LoggedAdif = 12,
    HighlightCallsign = 13,
    SwitchConfiguration = 14,
    Configure = 15,
};
inline constexpr quint32 HighestType = 15;

// Sent at start and every 15 s.
struct Heartbeat {
    quint32 maxSchema = 0;
    QString version;
    QString revision;
};

// The instance's state, sent when it changes and at every decoding period.
struct Status {
    quint64 dialHertz = 0;
    QString mode;
    QString deCall;
    QString deGrid;
};

// One WSPR (or FST4W) decode.
struct WsprDecode {
    // False for a decode re-sent in answer to a Replay.
    bool isNew = false;
    // The slot's time of day in UTC, milliseconds since midnight.
    quint32 msecsSinceMidnight = 0;
    qint32 snr = 0;
    double deltaTime = 0;
    // The transmitter's frequency, the dial's plus the audio offset.
    quint64 hertz = 0;
    qint32 drift = 0;
    QString call;
    // Empty for a message that carries none.
    QString grid;
    qint32 dbm = 0;
    // Decoded from a played file rather than heard on the air.
    bool offAir = false;
};

// Clear (the instance cleared its windows) and Close (the instance quits) carry nothing this
// program reads; the other types are known but not read.
struct Clear {};
struct Close {};
struct Other {};

using Body = std::variant<Other, Heartbeat, Status, WsprDecode, Clear, Close>;

struct Message {
    quint32 schema = 0;
    Type type = Type::Heartbeat;
    // The sending instance: WSJT-X's "--rig-name" or "WSJT-X".
    QString id;
    Body body;
};

// A datagram read: the message, or why it is none.
struct Reading {
    Message message;
    // Empty when the datagram is a message.
    QString failure;

    bool ok() const { return failure.isEmpty(); }
};

// Reads one datagram. Anything that is not a whole message of a known schema and type is
// refused with the reason: too short, oversized, another magic or schema, an unknown type,
// a field cut short, a text longer than what is left of the datagram or not UTF-8, a slot
// time beyond the day. Nothing is allocated before its length is checked against the bytes
// there are.
Reading read(QByteArrayView datagram);

// The Replay request to instance `id`: it re-sends the decodes it holds (New = false).
QByteArray replayRequest(const QString &id, quint32 schema = LowestSchema);

} // namespace spotmira::Wsjtx
