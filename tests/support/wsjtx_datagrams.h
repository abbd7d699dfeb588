/*
 * Builds the bytes of single messages and leaves sending them to the caller. The message kinds
 * share message(), which writes the header and then lets a small function add the fields to the
 * same stream. The fields carry no names or tags, so their order and widths are the format.
 */
#pragma once

// WSJT-X's UDP messages as WSJT-X writes them (Network/NetworkMessage.hpp: a big-endian
// QDataStream at Qt 5.2 for schema 2, Qt 5.4 for schema 3), for tests and benchmarks that
// play an instance.
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QString>
#include <QTime>

namespace spotmira::testing {

struct WsjtxStatusFields {
    quint64 dialHertz = 14095600;
    QString mode = QStringLiteral("WSPR");
    QString deCall = QStringLiteral("K1ABC");
    QString deGrid = QStringLiteral("FN42");
};

struct WsjtxDecodeFields {
    bool isNew = true;
    QTime time = QTime(12, 34);
    qint32 snr = -21;
    // With the other defaults, hertz lies 1463 Hz above the default dial frequency of
    // WsjtxStatusFields.
    double deltaTime = 0.5;
    quint64 hertz = 14097063;
    qint32 drift = -1;
    QString call = QStringLiteral("G4XYZ");
    QString grid = QStringLiteral("IO91");
    qint32 dbm = 37;
    bool offAir = false;
};

class WsjtxWriter {
public:
    explicit WsjtxWriter(QString id = QStringLiteral("WSJT-X"), quint32 schema = 2)
        : m_id(std::move(id)), m_schema(schema)
    {
    }

    QByteArray heartbeat(quint32 maxSchema = 3) const
    {
        // The schema offered here is separate from the header's: a default writer sends 2 in the
        // header and 3 in the body.
        return message(0, [&](QDataStream &out) {
            out << maxSchema << QByteArray("2.6.1") << QByteArray("d4a3a1");
        });
    }

    QByteArray status(const WsjtxStatusFields &s = {}) const
    {
        return message(1, [&](QDataStream &out) {
            // The casts fix how many bytes each number takes; a plain 0 in place of quint8(0)
            // would write four bytes and shift what follows. A null QByteArray() is written as the
            // length 0xffffffff with no bytes after it.
            out << s.dialHertz << s.mode.toUtf8() << QByteArray() << QByteArray("-21")
                << QByteArray("WSPR") << false << false << false << quint32(1500) << quint32(1500)
                << s.deCall.toUtf8() << s.deGrid.toUtf8() << QByteArray() << false << QByteArray()
                << false << quint8(0) << quint32(0) << quint32(120) << QByteArray("Default");
        });
    }

    QByteArray wsprDecode(const WsjtxDecodeFields &d = {}) const
    {
        return message(10, [&](QDataStream &out) {
            out << d.isNew << d.time << d.snr << d.deltaTime << d.hertz << d.drift
                << d.call.toUtf8() << d.grid.toUtf8() << d.dbm << d.offAir;
        });
    }

    QByteArray clear() const
    {
        return message(3, [](QDataStream &) {});
    }
    QByteArray close() const
    {
        return message(6, [](QDataStream &) {});
    }

    // The header of a message of `type` followed by `rest` as they are.
    QByteArray raw(quint32 type, const QByteArray &rest = {}) const
    {
        // `rest` is appended without a length prefix, so a test can send a cut-off or malformed
        // body.
        return message(type, [](QDataStream &) {}) + rest;
    }

    template <typename Body> QByteArray message(quint32 type, Body &&body) const
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(m_schema >= 3 ? QDataStream::Qt_5_4 : QDataStream::Qt_5_2);
        // The id goes out as UTF-8 bytes, since a QString would be streamed as UTF-16. With the id
        // "WSJT-X" the header takes 4 + 4 + 4 + 4 + 6 = 22 bytes.
        out << quint32(0xadbccbda) << m_schema << type << m_id.toUtf8();
        body(out);
        return bytes;
    }

private:
    QString m_id;
    quint32 m_schema;
};

} // namespace spotmira::testing
