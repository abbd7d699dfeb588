#pragma once

#include "platform/clock.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace spotmira {

struct SmtpLogin {
    QString host;
    int port = 587;
    QString userName;
    QString password;
    // The name the client gives in its EHLO greeting.
    QString greetingName;
    // An extra CA bundle trusted beside the system's; empty for none.
    QString caFile;
};

struct MailMessage {
    QString from;
    QString to;
    QString subject;
    QStringList bodyLines;
};

// How a port is secured: 465 implicit TLS, every other STARTTLS. On 25 STARTTLS is used
// when the server offers it; without it only a send that logs in to nobody goes ahead, since
// credentials never cross a connection without TLS.
enum class SmtpSecurity { StartTls, ImplicitTls, StartTlsWhenOffered };
SmtpSecurity securityForPort(int port);

// The EHLO name (RFC 5321 section 4.1.1.1): the computer's host name when it is a domain
// name (dot-separated labels of letters, digits and inner hyphens, at most 63 characters
// each and 253 in all) other than "localhost"; otherwise an address literal of the local
// address, "[192.0.2.1]" or "[IPv6:2001:db8::1]", and "[127.0.0.1]" when none is known.
QString ehloName(const QString &hostName, const QString &localAddress);

// Whether a text is one plain e-mail address, "local@domain": a dot-atom local part and a
// domain name, nothing else (no display name, blanks or control characters).
bool isMailAddress(const QString &text);

// The sender of the alert e-mails: the "Email FROM" field when it holds an address; else the
// SMTP user name when it is one; else the recipient.
QString senderAddressFor(const QString &fromField, const QString &userName,
                         const QString &recipient);

// The address of a sender header value for the envelope (MAIL FROM): the part in angle
// brackets of "Name <a@example.org>", else the whole value, trimmed.
QString envelopeAddress(const QString &from);

// The Date header's value: day, date, time and the numeric offset from UTC ("+0100").
QString mailDate(const QDateTime &when);

// The message as sent: headers (From, To with display name, Subject, the three priority
// headers, plain text) and the body lines, every line ended by CR LF. Header values lose
// their line breaks and control characters, so no text can add a header.
QByteArray mailText(const MailMessage &message, const QString &date);

// Sends alert e-mails through SMTP on libcurl over OpenSSL: TLS 1.2 or newer, the server's
// certificate chain and host name verified, AUTH LOGIN.
class SmtpSender {
public:
    // The message's Date header is the clock's local time when it is sent.
    explicit SmtpSender(const Clock &clock) : m_clock(clock) {}

    // One line per status event: "SMTP status ...", "TLS status ...", "SSLIO status ...".
    // What the client sends while logging in never reaches it.
    using StatusLog = std::function<void(const QString &)>;

    static constexpr long ConnectTimeoutSeconds = 15;
    static constexpr long TotalTimeoutSeconds = 60;

    // Empty on success, else the error's text. A set `cancelled` flag ends the send within a
    // tenth of a second.
    QString send(const SmtpLogin &account, const MailMessage &message, const StatusLog &log,
                 const std::atomic_bool *cancelled = nullptr) const;

private:
    const Clock &m_clock;
};

} // namespace spotmira
