/*
 * Sends one e-mail per call as a libcurl SMTP transfer and reports its progress line by line. The
 * port decides how the connection is secured, and the small text helpers produce the greeting
 * name, the envelope addresses, the Date value and the finished message. During the transfer
 * libcurl calls back for the next piece of the message and for each protocol event, which is
 * turned into a status line with the login kept out. The callbacks work through pointers to locals
 * of the send, so those locals have to outlive the transfer. An empty result means success;
 * otherwise the text tells the error.
 */
#include "notify/smtp_sender.h"

#include "net/curl_transfer.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>

#include <cstdlib>

namespace spotmira {

namespace {

// Each control character becomes one blank, so a CR LF pair leaves two blanks and the value stays
// on one header line. The envelope addresses go through this too, as they end up in SMTP commands.
QString headerSafe(QString value)
{
    for (QChar &c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    }
    return value;
}

// The read position in the finished message; it moves only forward, in readPayload.
struct Upload {
    QByteArray data;
    qsizetype sent = 0;
};

// Hands libcurl the next piece of the message; a return of 0 tells it that the upload is complete.
// With 1500 bytes to send and room for 1000, the calls return 1000, 500 and then 0.
size_t readPayload(char *buffer, size_t size, size_t count, void *userData)
{
    auto *upload = static_cast<Upload *>(userData);
    const qsizetype room = qsizetype(size * count);
    const qsizetype left = upload->data.size() - upload->sent;
    const qsizetype chunk = std::min(room, left);
    memcpy(buffer, upload->data.constData() + upload->sent, size_t(chunk));
    upload->sent += chunk;
    return size_t(chunk);
}

// What debugTrace has to remember between calls; one exists per send, and the log it points to
// belongs to the caller.
struct Trace {
    const SmtpSender::StatusLog *log;
    // From "AUTH" until "MAIL" or "QUIT" the client's lines carry the credentials.
    bool authenticating = false;
    bool verifiedPeer = false;
};

void logLines(const Trace &trace, const QString &prefix, const char *data, size_t size)
{
    // The data comes with a length and no terminating zero, and may hold several lines. Trimming
    // takes off the CR that the split at LF leaves behind.
    const QStringList lines =
        QString::fromLatin1(data, qsizetype(size)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString line : lines) {
        line = line.trimmed();
        if (!line.isEmpty())
            (*trace.log)(prefix + line);
    }
}

// Event types without a case here, the message data among them, are dropped, so the mail's text
// does not reach the log. libcurl expects 0 as the return value.
int debugTrace(CURL *, curl_infotype type, char *data, size_t size, void *userData)
{
    auto *trace = static_cast<Trace *>(userData);
    switch (type) {
    case CURLINFO_TEXT: {
        const QByteArray text(data, qsizetype(size));
        const bool tls = text.contains("SSL") || text.contains("TLS") ||
                         text.contains("certificate") || text.contains("ALPN");
        if (!trace->verifiedPeer && text.contains("SSL certificate verify")) {
            trace->verifiedPeer = true;
            (*trace->log)(QStringLiteral("SSLIO status Verify Peer"));
        }
        logLines(*trace, tls ? QStringLiteral("TLS status ") : QStringLiteral("SMTP status "), data,
                 size);
        break;
    }
    case CURLINFO_HEADER_IN:
        logLines(*trace, QStringLiteral("SMTP status "), data, size);
        break;
    case CURLINFO_HEADER_OUT: {
        const QByteArray line(data, qsizetype(size));
        // The flag is updated before it is tested: the AUTH line itself is already held back,
        // while the MAIL or QUIT line that ends the login is logged again.
        if (line.startsWith("AUTH"))
            trace->authenticating = true;
        else if (line.startsWith("MAIL") || line.startsWith("QUIT"))
            trace->authenticating = false;
        if (trace->authenticating) {
            // A fixed text stands in for the real line, which may carry credentials after the
            // mechanism's name.
            if (line.startsWith("AUTH"))
                (*trace->log)(QStringLiteral("SMTP status AUTH LOGIN"));
            break;
        }
        logLines(*trace, QStringLiteral("SMTP status "), data, size);
        break;
    }
    default:
        break;
    }
    return 0;
}

// Adds the extra CA bundle to OpenSSL's store, on top of the system's.
CURLcode addCaFile(CURL *, void *sslContext, void *userData)
{
    const auto *caFile = static_cast<const QByteArray *>(userData);
    // The store still belongs to the SSL context, so it must not be freed here.
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext));
    // A result other than CURLE_OK makes libcurl give up the connection, so an unreadable bundle
    // fails the send instead of being ignored.
    if (X509_STORE_load_locations(store, caFile->constData(), nullptr) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

} // namespace

SmtpSecurity securityForPort(int port)
{
    if (port == 465)
        return SmtpSecurity::ImplicitTls;
    if (port == 25)
        return SmtpSecurity::StartTlsWhenOffered;
    return SmtpSecurity::StartTls;
}

// A name such as "my_pc" fails the pattern because of its underscore and gives way to the address
// literal.
QString ehloName(const QString &hostName, const QString &localAddress)
{
    static const QRegularExpression domain(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    QString name = hostName.trimmed();
    // A fully qualified name may end in a dot, which the pattern would refuse: "pc.example.org."
    // is used as "pc.example.org".
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    const bool isLocalhost = name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                             name.startsWith(QLatin1String("localhost."), Qt::CaseInsensitive);
    if (domain.match(name).hasMatch() && !isLocalhost)
        return name;
    // The address is read and written again, so that only an address reaches the greeting.
    const QByteArray local = localAddress.trimmed().toLatin1();
    // Sixteen bytes hold an IPv6 address, and the four of an IPv4 address fit as well.
    unsigned char bytes[16];
    char text[INET6_ADDRSTRLEN] = {};
    if (inet_pton(AF_INET, local.constData(), bytes) == 1 &&
        inet_ntop(AF_INET, bytes, text, sizeof text))
        return QLatin1Char('[') + QLatin1String(text) + QLatin1Char(']');
    if (inet_pton(AF_INET6, local.constData(), bytes) == 1 &&
        inet_ntop(AF_INET6, bytes, text, sizeof text))
        return QStringLiteral("[IPv6:") + QLatin1String(text) + QLatin1Char(']');
    return QStringLiteral("[127.0.0.1]");
}

bool isMailAddress(const QString &text)
{
    static const QRegularExpression address(
        QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*"
                       "@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    // The pattern bounds each domain label but not the whole, so the total length is checked
    // separately. A domain of one label is enough: "root@localhost" passes.
    return text.size() <= 254 && address.match(text).hasMatch();
}

QString senderAddressFor(const QString &fromField, const QString &userName,
                         const QString &recipient)
{
    for (const QString &candidate : {fromField.trimmed(), userName.trimmed()}) {
        if (isMailAddress(candidate))
            return candidate;
    }
    return recipient.trimmed();
}

QString envelopeAddress(const QString &from)
{
    const qsizetype open = from.lastIndexOf(QLatin1Char('<'));
    const qsizetype close = from.lastIndexOf(QLatin1Char('>'));
    if (open >= 0 && close > open)
        return from.mid(open + 1, close - open - 1).trimmed();
    return from.trimmed();
}

QString mailDate(const QDateTime &when)
{
    // The sign is written separately, so the hours and minutes come from the absolute value:
    // -12600 seconds are -210 minutes, giving "-0330". The C locale keeps day and month names
    // English whatever the user's language.
    const int offsetMinutes = when.offsetFromUtc() / 60;
    const int minutes = std::abs(offsetMinutes);
    return QLocale::c().toString(when, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) +
           QLatin1Char(offsetMinutes < 0 ? '-' : '+') +
           QStringLiteral("%1%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QByteArray mailText(const MailMessage &message, const QString &date)
{
    const QString to = headerSafe(message.to);
    QString text;
    text += QStringLiteral("Date: ") + date + QStringLiteral("\r\n");
    text += QStringLiteral("From: ") + headerSafe(message.from) + QStringLiteral("\r\n");
    // A quote inside the display name would end the quoted string early, so quotes are removed
    // from a copy; the address in brackets keeps the text as it is.
    text += QStringLiteral("To: \"") + QString(to).remove(QLatin1Char('"')) +
            QStringLiteral("\" <") + to + QStringLiteral(">\r\n");
    text += QStringLiteral("Subject: ") + headerSafe(message.subject) + QStringLiteral("\r\n");
    text += QStringLiteral("Priority: urgent\r\nX-Priority: 2\r\nImportance: high\r\n");
    text += QStringLiteral("MIME-Version: 1.0\r\n");
    text += QStringLiteral("Content-Type: text/plain; charset=ISO-8859-1\r\n");
    // The second CR LF is the empty line that separates the headers from the body.
    text += QStringLiteral("Content-Transfer-Encoding: 8bit\r\n\r\n");
    for (const QString &line : message.bodyLines)
        text += line + QStringLiteral("\r\n");
    // The encoding has to match the ISO-8859-1 charset declared in the headers.
    return text.toLatin1();
}

QString SmtpSender::send(const SmtpLogin &account, const MailMessage &message, const StatusLog &log,
                         const std::atomic_bool *cancelled) const
{
    CURL *curl = curl_easy_init();
    if (!curl)
        return QStringLiteral("SMTP client not available");

    const SmtpSecurity security = securityForPort(account.port);
    const QString scheme =
        security == SmtpSecurity::ImplicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp");
    // The path is the EHLO name; libcurl decodes it, so it is encoded here.
    const QByteArray url = scheme.toLatin1() + "://" + QUrl::toAce(account.host) + ":" +
                           QByteArray::number(account.port) + "/" +
                           QUrl::toPercentEncoding(account.greetingName);
    const QByteArray user = account.userName.toLatin1();
    const QByteArray password = account.password.toLatin1();
    const QByteArray from = "<" + headerSafe(envelopeAddress(message.from)).toLatin1() + ">";
    const QByteArray to = "<" + headerSafe(message.to).toLatin1() + ">";
    const QByteArray caFile = account.caFile.toLocal8Bit();
    Upload upload{mailText(message, mailDate(m_clock.nowLocal())), 0};
    Trace trace{&log};
    // libcurl does not copy this list, so it is freed only after the transfer.
    curl_slist *recipients = curl_slist_append(nullptr, to.constData());
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // An empty proxy also overrides proxy settings from the environment.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    // Keeps libcurl from using signals for timeouts, which would be unsuitable in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Without a login nothing secret is sent, so port 25 may then fall back to no TLS.
    const bool logsIn = !user.isEmpty();
    const bool tlsOptional = security == SmtpSecurity::StartTlsWhenOffered && !logsIn;
    // On port 25 an empty user name gives TRY and any other gives ALL; with ALL the transfer fails
    // when TLS cannot be had.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     tlsOptional ? long(CURLUSESSL_TRY) : long(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, addCaFile);
        // Only the pointer is stored, and addCaFile reads it during the TLS setup, so caFile must
        // live until the transfer is over.
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &caFile);
    }
    if (logsIn) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        // Restricts libcurl to the LOGIN mechanism, whatever else the server offers.
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readPayload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    // Upload mode is what makes libcurl send a mail, reading its text through readPayload.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    // This limit covers the whole transfer, the connecting included.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, TotalTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debugTrace);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &trace);

    const CURLcode rc = performCancellable(curl, cancelled);
    long status = 0;
    // The last reply code has to be read before the handle is cleaned up; it stays 0 when no reply
    // was received.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);

    if (rc == CURLE_OK)
        return {};
    if (rc == CURLE_USE_SSL_FAILED) {
        log(QStringLiteral("SMTP status TLS not available"));
        // On other ports the general error text below is returned after the log line.
        if (security == SmtpSecurity::StartTlsWhenOffered)
            return QStringLiteral("The SMTP server on port 25 offers no TLS: the login is never "
                                  "sent without it. Use port 587 or 465, or a server that offers "
                                  "STARTTLS.");
    }
    // libcurl does not fill the buffer for every failure, so the code's standard text takes its
    // place when it is empty. A server reply code is appended, as in " (535)".
    QString error = errorBuffer[0] ? QString::fromLatin1(errorBuffer)
                                   : QString::fromLatin1(curl_easy_strerror(rc));
    if (status != 0)
        error += QStringLiteral(" (") + QString::number(status) + QLatin1Char(')');
    return error;
}

} // namespace spotmira
