#pragma once

#include "notify/smtp_sender.h"
#include "platform/installation_config.h"

#include <QObject>

#include <functional>
#include <optional>

namespace spotmira {

class AddressSource;
class DataFiles;
class PasswordProtection;
class SettingValues;
class SetupPanel;
struct RunContext;

// Whether a host or address names a configured word: one rule for the relay and home-domain
// words everywhere, letter case ignored; an empty word names nothing.
bool namesWord(const QString &text, const QString &word);

// The SMTP account in effect and the setup panel's e-mail fields: the presets, the password
// mask, the SMTP settings file, and a stored password that could not be opened (kept as it
// was until the user enters a new one).
class SmtpAccount : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString &)>;
    // Shows a message the user has to read (a box).
    using Tell = std::function<void(const QString &)>;

    // `addresses` gives the local address an EHLO names when the host name is no domain name.
    SmtpAccount(SetupPanel &panel, const InstallationConfig &config, PasswordProtection &passwords,
                const RunContext &context, const AddressSource &addresses, Log log, Tell tell,
                QObject *parent = nullptr);

    void load(const SettingValues &values);
    void save(SettingValues &values);

    // The default relay's account on `port`, or Gmail's.
    void applyRelayPreset(int port);
    void applyGmailPreset();
    void loadSettingsFile();
    // The settings file, then the fields as the account in effect; false (the panel stays
    // open) when the file could not be written.
    bool acceptPanel();
    void updatePasswordMask();

    bool isRelayHost(const QString &host) const;
    bool isRelayHost() const { return isRelayHost(m_host); }
    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString password() const { return m_password; }
    bool passwordUnopened() const { return m_unopenedPassword.has_value(); }
    // The EHLO name of the next send: the computer's host name, or its address literal.
    QString greetingName() const;
    // The sender of the next send: "Email FROM"; empty, the installation's sender for its
    // relay, else the SMTP user name when it is an address, else the "Email TO" address.
    QString senderAddress() const;
    // What a send uses now.
    SmtpLogin login() const;
    // The recipient is not in the home domain and the relay has sent its ration.
    bool rationExceeded(int emailCounter) const;

signals:
    void passwordUnopenedChanged(bool unopened);
    // A save could protect the password (and stored it), or could not (and left it out).
    void passwordProtected(bool stored);

private:
    bool saveSettingsFile();

    SetupPanel &m_panel;
    const InstallationConfig &m_config;
    PasswordProtection &m_passwords;
    const RunContext &m_context;
    const AddressSource &m_addresses;
    Log m_log;
    Tell m_tell;

    QString m_host;
    QString m_password;
    std::optional<QString> m_unopenedPassword;
    int m_port = 587;
};

} // namespace spotmira
