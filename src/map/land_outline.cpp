/*
 * Turns the packed coastline data into rings of places. The parser takes a whole file or nothing:
 * a wrong header, an impossible count or a short read gives no rings.
 */
#include "map/land_outline.h"

#include <QDataStream>
#include <QFile>

namespace spotmira {

QVector<GeoRing> parseLandOutline(const QByteArray &data)
{
    QDataStream in(data);
    in.setByteOrder(QDataStream::BigEndian);
    char magic[4] = {};
    quint16 version = 0;
    quint32 ringCount = 0;
    if (in.readRawData(magic, 4) != 4 || QByteArray(magic, 4) != "SMLO")
        return {};
    in >> version >> ringCount;
    // Each ring takes at least 4 bytes: a count beyond the data is no outline file.
    if (version != 1 || ringCount > quint32(data.size() / 4))
        return {};
    QVector<GeoRing> rings;
    rings.reserve(qsizetype(ringCount));
    for (quint32 r = 0; r < ringCount; ++r) {
        quint32 pointCount = 0;
        in >> pointCount;
        // A point takes 4 bytes, so a larger count cannot be real; checking before the reserve
        // keeps a damaged count from asking for huge memory.
        if (in.status() != QDataStream::Ok || pointCount > quint32(data.size() / 4))
            return {};
        GeoRing ring;
        ring.reserve(qsizetype(pointCount));
        for (quint32 p = 0; p < pointCount; ++p) {
            qint16 lon = 0;
            qint16 lat = 0;
            in >> lon >> lat;
            // Longitude comes first, in hundredths of a degree: 1250, -3300 is 33 S 12.5 E.
            ring << GeoPoint{lat / 100.0, lon / 100.0};
        }
        if (in.status() != QDataStream::Ok)
            return {};
        rings << ring;
    }
    return rings;
}

const QVector<GeoRing> &landRings()
{
    // Parsed on the first call, then shared.
    static const QVector<GeoRing> rings = [] {
        QFile file(QStringLiteral(":/map/land-110m.bin"));
        return file.open(QIODevice::ReadOnly) ? parseLandOutline(file.readAll())
                                              : QVector<GeoRing>();
    }();
    return rings;
}

} // namespace spotmira
