#include "receiver/received_spot.h"

namespace spotmira {

QString receiverSourceName(ReceiverSource source)
{
    switch (source) {
    case ReceiverSource::Wsjtx:
        return QStringLiteral("wsjtx");
    case ReceiverSource::AllWspr:
        return QStringLiteral("allwspr");
    case ReceiverSource::Pskr:
        return QStringLiteral("pskr");
    }
    return {};
}

} // namespace spotmira
