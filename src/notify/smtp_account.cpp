/*
 * Keeps the SMTP account in step between the setup panel, the stored settings and a separate
 * settings file, and hands out the login for sending. load fills the panel from the stored values,
 * the buttons fill it from presets or the file, acceptPanel checks it and takes it over, and save
 * writes the values back. The host follows its field at once, while the port and the password to
 * be stored are members set at certain steps. A stored password that cannot be opened is kept
 * aside, so that saving does not lose it.
 */
#include "notify/smtp_account.h"

#include "notify/smtp_settings_file.h"
#include "platform/address_source.h"
#include "platform/host_name.h"
#include "settings/password_protection.h"
#include "settings/setting_keys.h"
#include "settings/setup_panel.h"
#include "spots/run_context.h"
#include "spots/text_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtDebug>

namespace spotmira {

// An empty word names nothing. Without that test contains would be true for any text, and an unset
// domain word would make every host the relay.
bool namesWord(const QString &text, const QString &word)
{
    return !word.isEmpty() && text.contains(word, Qt::CaseInsensitive);
}

SmtpAccount::SmtpAccount(SetupPanel &panel, const InstallationConfig &config,
                         PasswordProtection &passwords, const RunContext &context,
                         const AddressSource &addresses, Log log, Tell tell, QObject *parent)
    : QObject(parent), m_panel(panel), m_config(config), m_passwords(passwords), m_context(context),
      m_addresses(addresses), m_log(std::move(log)), m_tell(std::move(tell))
{
    m_panel.smtpHost->setText(m_config.homeHost);
    // The preset fills the fields with setText, which raises no textEdited, and the box raises
    // toggled only when its state changes. So the mask is updated by hand, after the new host and
    // password are in.
    connect(m_panel.defaultTlsButton, &QPushButton::clicked, this, [this] {
        m_panel.showPassword->setChecked(false);
        applyRelayPreset(587);
        updatePasswordMask();
    });
    connect(m_panel.defaultSslButton, &QPushButton::clicked, this, [this] {
        m_panel.showPassword->setChecked(false);
        applyRelayPreset(465);
        updatePasswordMask();
    });
    connect(m_panel.gmailButton, &QPushButton::clicked, this, [this] {
        m_panel.showPassword->setChecked(true);
        m_panel.portSelector->setEditText(QStringLiteral("587"));
        applyGmailPreset();
        updatePasswordMask();
    });
    connect(m_panel.customButton, &QPushButton::clicked, this, [this] {
        // The box must be ticked before the file is read, as loadSettingsFile takes the password
        // only when it is.
        m_panel.showPassword->setChecked(true);
        loadSettingsFile();
        // The loaded host or password may be one that is never shown.
        updatePasswordMask();
    });
    // The host in effect follows the server field at once.
    connect(m_panel.smtpHost, &QLineEdit::textChanged, this,
            [this](const QString &host) { m_host = host; });
    connect(m_panel.password, &QLineEdit::textEdited, this, &SmtpAccount::updatePasswordMask);
    connect(m_panel.showPassword, &QCheckBox::toggled, this, &SmtpAccount::updatePasswordMask);
}

void SmtpAccount::load(const SettingValues &values)
{
    m_panel.emailAddress->setText(values.text(u"WSPREmail"));
    m_panel.emailFrom->setText(values.text(u"WSPREmailFrom"));
    m_panel.userName->setText(values.text(u"WSPRSMPTUserName"));
    m_host = values.text(u"VAVIDAZOHost");
    m_panel.smtpHost->setText(m_host);
    // The installation's password serves only when none was ever stored; a stored empty one counts
    // as stored.
    const QString stored =
        values.isStored(u"VAVIDAZOpwd") ? values.text(u"VAVIDAZOpwd") : m_config.relayPassword;
    const auto password = m_passwords.reveal(stored);
    // The notice comes once: loading again while the password is still unopened does not repeat
    // it.
    if (!password && !m_unopenedPassword) {
        const QString notice =
            QStringLiteral("The stored SMTP password cannot be opened; it is kept until a new "
                           "one is entered.");
        qWarning().noquote() << notice;
        m_log(notice);
    }
    m_unopenedPassword = password ? std::nullopt : std::optional<QString>(stored);
    emit passwordUnopenedChanged(m_unopenedPassword.has_value());
    m_password = password.value_or(QString());
    // setText marks the field as not modified, and acceptPanel relies on this to tell a typed
    // password from one filled in by code.
    m_panel.password->setText(m_password);
    m_port = values.integer(u"VAVIDAZOport");
}

void SmtpAccount::save(SettingValues &values)
{
    // The stored host follows the server field.
    m_host = m_panel.smtpHost->text();
    values.setText(u"VAVIDAZOHost", m_host);
    values.setText(u"WSPREmail", m_panel.emailAddress->text());
    values.setText(u"WSPREmailFrom", m_panel.emailFrom->text().trimmed());
    values.setText(u"WSPRSMPTUserName", m_panel.userName->text());
    // A password that could not be opened goes back exactly as it was read, since m_password is
    // empty then and would overwrite it. If protecting fails, the entry in `values` is left alone.
    const auto stored = m_unopenedPassword ? m_unopenedPassword : m_passwords.protect(m_password);
    if (stored)
        values.setText(u"VAVIDAZOpwd", *stored);
    else
        qWarning() << "The SMTP password could not be protected; it is not stored.";
    emit passwordProtected(stored.has_value());
    values.setInteger(u"VAVIDAZOport", m_port);
}

bool SmtpAccount::isRelayHost(const QString &host) const
{
    return namesWord(host, m_config.relayDomainWord);
}

QString SmtpAccount::greetingName() const
{
    return ehloName(computerName(), m_addresses.localAddress());
}

QString SmtpAccount::senderAddress() const
{
    const QString field = m_panel.emailFrom->text().trimmed();
    // The installation's relay sends for the installation's own sender.
    if (!isMailAddress(field) && isRelayHost() && !m_config.senderAddress.trimmed().isEmpty())
        return m_config.senderAddress.trimmed();
    // Reached when the field holds a valid address, when the host is not the relay, or when the
    // installation names no sender of its own.
    return senderAddressFor(field, m_panel.userName->text(), m_panel.emailAddress->text());
}

// The user name and password come straight from the fields and the host follows its own, so edits
// count here even before acceptPanel. The port is the one in effect, which may differ from the
// text in the port box.
SmtpLogin SmtpAccount::login() const
{
    return {m_host,         m_port,         m_panel.userName->text(), m_panel.password->text(),
            greetingName(), m_config.caFile};
}

bool SmtpAccount::rationExceeded(int emailCounter) const
{
    // The 50th mail still passes and the 51st does not. Other hosts have no ration, nor has a
    // recipient address that contains the home domain word.
    return emailCounter > 50 && isRelayHost(m_host) &&
           !namesWord(m_panel.emailAddress->text(), m_config.homeDomainWord);
}

// Setting the host field also sets m_host through the textChanged connection. No such connection
// is made for the port box, so m_port is set here beside it. A preset password that cannot be
// opened leaves the field empty.
void SmtpAccount::applyRelayPreset(int port)
{
    m_panel.emailAddress->setText(QStringLiteral("Your email"));
    m_panel.smtpHost->setText(m_config.relayHost);
    m_panel.userName->setText(m_config.relayUser);
    m_panel.password->setText(m_passwords.reveal(m_config.relayPassword).value_or(QString()));
    m_port = port;
    m_panel.portSelector->setEditText(QString::number(port));
}

void SmtpAccount::applyGmailPreset()
{
    m_panel.emailAddress->setText(QStringLiteral("Your Gmail email"));
    m_panel.smtpHost->setText(m_config.gmailHost);
    // The user name repeats the text just put in the address field, as Gmail logs in with the mail
    // address; both start out as a prompt for the user to replace.
    m_panel.userName->setText(m_panel.emailAddress->text());
    m_panel.password->setText(QStringLiteral("GMail Password"));
    m_port = 587;
    m_panel.portSelector->setEditText(QStringLiteral("587"));
}

// A ticked box is not enough to show the password: one on the protected list, or a host naming the
// relay or home domain, keeps it masked. Only the display changes; the field's text stays the same
// for login.
void SmtpAccount::updatePasswordMask()
{
    const QString host = m_panel.smtpHost->text();
    const bool shown = m_panel.showPassword->isChecked() &&
                       !m_config.protectedPasswords.contains(m_panel.password->text()) &&
                       !namesWord(host, m_config.relayDomainWord) &&
                       !namesWord(host, m_config.homeDomainWord);
    m_panel.password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
}

void SmtpAccount::loadSettingsFile()
{
    const QString path = SmtpSettingsFile::fileName(m_context.filePrefix);
    if (!QFile::exists(path))
        return;
    const auto lines = TextFile::readLines(path);
    if (!lines)
        return;
    // Entries the file lacks leave their fields as they are, so a partial file changes only part
    // of the panel.
    const SmtpSettingsFile file = SmtpSettingsFile::fromLines(*lines);
    if (file.emailTo)
        m_panel.emailAddress->setText(*file.emailTo);
    if (file.server)
        m_panel.smtpHost->setText(*file.server);
    if (file.userName)
        m_panel.userName->setText(*file.userName);
    // Without the tick the password in the field stays, even though the host and user name may
    // have come from the file.
    if (file.storedPassword && m_panel.showPassword->isChecked())
        m_panel.password->setText(m_passwords.reveal(*file.storedPassword).value_or(QString()));
    if (file.port) {
        m_panel.portSelector->setEditText(*file.port);
        // A port that is no whole number leaves the port in effect as it was.
        bool ok = false;
        const int port = file.port->trimmed().toInt(&ok);
        if (ok)
            m_port = port;
    }
}

bool SmtpAccount::saveSettingsFile()
{
    const QString host = m_panel.smtpHost->text();
    const QString path = SmtpSettingsFile::fileName(m_context.filePrefix);
    // The file serves other hosts only. For the relay or a Gmail host an older file is removed, so
    // that the custom button does not bring back its values.
    if (isRelayHost(host) || namesWord(host, QStringLiteral("gmail"))) {
        QFile::remove(path);
        return true;
    }
    int port = m_port;
    const QString box = m_panel.portSelector->currentText();
    if (box != QLatin1String("587")) {
        bool ok = false;
        const int boxPort = box.trimmed().toInt(&ok);
        if (ok)
            port = boxPort;
    }
    // Done before the file is touched, so a failure here leaves the previous file as it was.
    const auto stored = m_passwords.protect(m_panel.password->text());
    if (!stored) {
        m_tell(QStringLiteral("The password could not be protected; the SMTP settings file was "
                              "not written."));
        return false;
    }
    SmtpSettingsFile file;
    file.emailTo = m_panel.emailAddress->text();
    file.server = host;
    file.userName = m_panel.userName->text();
    file.storedPassword = *stored;
    file.port = QString::number(port);
    QString error;
    // The user pressed Save/Close: a failure is told at once.
    if (!TextFile::writeLines(path, file.lines(), &error)) {
        m_tell(error);
        return false;
    }
    // Taken over only once the file is written; after a failed write the old port stays in effect.
    m_port = port;
    return true;
}

bool SmtpAccount::acceptPanel()
{
    // Checked before anything is written, so a bad sender leaves both the file and the account
    // unchanged. An empty field is allowed, and senderAddress then looks elsewhere.
    const QString from = m_panel.emailFrom->text().trimmed();
    if (!from.isEmpty() && !isMailAddress(from)) {
        m_tell(QStringLiteral("\"Email FROM\" must be one e-mail address such as "
                              "name@example.org, or empty: ") +
               from);
        return false;
    }
    if (!saveSettingsFile())
        return false;
    // Only a password the user typed replaces one that could not be opened.
    if (m_panel.password->isModified())
        m_unopenedPassword.reset();
    emit passwordUnopenedChanged(m_unopenedPassword.has_value());
    // From here on save stores this password, unless an unopened one is still kept. A preset
    // password does not count as typed, so it does not displace the unopened one.
    m_password = m_panel.password->text();
    m_host = m_panel.smtpHost->text();
    return true;
}

} // namespace spotmira
