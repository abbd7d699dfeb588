#pragma once

#include <QByteArray>
#include <QString>

namespace spotmira {

struct HttpResponse {
    bool ok = false;
    QByteArray body;
    // The failure's text when not ok.
    QString error;
    long status = 0;
};

// Fetches a page by plain GET. One request at a time, on the calling thread.
class HttpGetter {
public:
    virtual ~HttpGetter() = default;
    virtual HttpResponse get(const QString &url) = 0;
};

} // namespace spotmira
