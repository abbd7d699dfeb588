#include "settings/settings_store.h"

#include <QSettings>

namespace spotmira {

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Harnok")))
{
}

SettingsStore::SettingsStore(const QString &iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

SettingsStore::~SettingsStore()
{
    m_settings->sync();
}

QString SettingsStore::name(const QString &base, int instance)
{
    return instance == Shared ? base : base + QString::number(instance);
}

bool SettingsStore::contains(const QString &base, int instance) const
{
    return m_settings->contains(name(base, instance));
}

int SettingsStore::integer(const QString &base, int instance, int fallback) const
{
    bool ok = false;
    const int value = text(base, instance, QString()).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

bool SettingsStore::boolean(const QString &base, int instance, bool fallback) const
{
    return integer(base, instance, fallback ? 1 : 0) != 0;
}

QString SettingsStore::text(const QString &base, int instance, const QString &fallback) const
{
    const QVariant value = m_settings->value(name(base, instance));
    if (!value.isValid())
        return fallback;
    // An unquoted comma list reads back as a list: join it as it was written.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void SettingsStore::setInteger(const QString &base, int instance, int value)
{
    setText(base, instance, QString::number(value));
}

void SettingsStore::setBoolean(const QString &base, int instance, bool value)
{
    setText(base, instance, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void SettingsStore::setText(const QString &base, int instance, const QString &value)
{
    m_settings->setValue(name(base, instance), value);
}

void SettingsStore::remove(const QString &base, int instance)
{
    m_settings->remove(name(base, instance));
}

void SettingsStore::sync()
{
    m_settings->sync();
}

QString SettingsStore::fileName() const
{
    return m_settings->fileName();
}

void resetStoredSettings(SettingsStore &store)
{
    static const char *const PerInstance[] = {
        "SpotmiraLeft",    "SpotmiraTop",   "SpotmiraWidth",    "SpotmiraHeight",
        "WSPRRunCount",    "WSPRToneAlert", "SpotmiraLastGet",  "WSPRBand",
        "WSPRSpotted",     "WSPRSpotter",   "WSPRLogic",        "WSPREmail",
        "VAVIDAZOHost",    "VAVIDAZOpwd",   "VAVIDAZOport",     "WSPRSMPTUserName",
        "WSPRUpdInterval", "WSPRDist",      "WSPRdBmVal",       "WSPRGridNos",
        "WSPRet",          "WSPRMaxD",      "WSPRSortDistance", "WSPRHideCols",
        "WSPRHistorical",  "WSPRdBmAlert",  "WSPRSigAlert",     "WSPRTimeSet",
        "WSPRLinesSet",    "WSPRDSTSet",    "WSPRDistMode",     "WSPRSource",
        "WSPRBeaconWatch"};
    static const char *const KeptWithoutNumber[] = {"WSPRRunCount", "WSPRToneAlert",
                                                    "WSPRSMPTUserName"};
    for (int instance = 1; instance <= 4; ++instance) {
        for (const char *base : PerInstance)
            store.remove(QLatin1String(base), instance);
    }
    for (const char *base : PerInstance) {
        if (std::find_if(std::begin(KeptWithoutNumber), std::end(KeptWithoutNumber),
                         [base](const char *kept) { return qstrcmp(kept, base) == 0; }) ==
            std::end(KeptWithoutNumber))
            store.remove(QLatin1String(base), SettingsStore::Shared);
    }
}

QStringList settingsReport(const SettingsStore &store, int n, int distanceScale)
{
    QStringList lines;
    const auto integer = [&](const char *label, const char *base, int fallback, int instance) {
        lines << QLatin1String(label) +
                     QString::number(store.integer(QLatin1String(base), instance, fallback));
    };
    const auto text = [&](const char *label, const char *base, const char *fallback) {
        lines << QLatin1String(label) + store.text(QLatin1String(base), n, QLatin1String(fallback));
    };
    const auto flag = [&](const char *label, const char *base) {
        lines << QLatin1String(label) + (store.boolean(QLatin1String(base), n, false)
                                             ? QStringLiteral("True ")
                                             : QStringLiteral("False "));
    };
    integer(" Main  left : ", "SpotmiraLeft", 100, n);
    integer(" Main  top : ", "SpotmiraTop", 100, n);
    integer(" Main  width : ", "SpotmiraWidth", 430, n);
    integer(" Main  height : ", "SpotmiraHeight", 450, n);
    text(" Band selected : ", "WSPRBand", "All");
    text(" Spotted Call filter : ", "WSPRSpotted", "");
    text(" Spotter Call filter : ", "WSPRSpotter", "");
    text(" Logic mode : ", "WSPRLogic", "AND");
    text(" Email address : ", "WSPREmail", "");
    text(" Email server : ", "VAVIDAZOHost", "Not Set");
    lines << QStringLiteral(" Email password : Not available here");
    text(" SMTP UserName : ", "WSPRSMPTUserName", "");
    integer(" SMTP port : ", "VAVIDAZOport", 587, n);
    integer(" Email alerts via SMTP service : ", "WSPREmailsCount", 0, SettingsStore::Shared);
    integer(" Update interval : ", "WSPRUpdInterval", 2, n);
    lines << QStringLiteral(" Min distance setting : ") +
                 QString::number(store.integer(QStringLiteral("WSPRDist"), n, 1) * distanceScale);
    lines << QStringLiteral(" Max distance setting : ") +
                 QString::number(store.integer(QStringLiteral("WSPRMaxD"), n, 0) * distanceScale);
    lines << QStringLiteral(" dB alert threshold setting : ") +
                 QString::number(store.integer(QStringLiteral("WSPRdBmVal"), n, 1) - 30);
    integer(" Max lines to display : ", "WSPRGridNos", 20, n);
    integer(" Internal elapsed timer : ", "WSPRet", 30, n);
    // As it always was: a second minimum-distance line showing the stored maximum position.
    integer(" Min distance setting : ", "WSPRMaxD", 0, n);
    flag(" Use sort by distance : ", "WSPRSortDistance");
    flag(" Hide columns : ", "WSPRHideCols");
    flag(" Historical query set : ", "WSPRHistorical");
    flag(" dB alert active : ", "WSPRdBmAlert");
    flag(" Signal alert active : ", "WSPRSigAlert");
    flag(" Time set active : ", "WSPRTimeSet");
    flag(" Lines set active : ", "WSPRLinesSet");
    flag(" Distance set active : ", "WSPRDSTSet");
    flag(" Distance mode active : ", "WSPRDistMode");
    flag(" Tone Alerts active : ", "WSPRToneAlert");
    integer(" Alert Tone Freq Hz :", "WSPRToneF", 1200, n);
    text(" Normal Font Colour : ", "WSPRF1", "Black");
    flag(" Normal Bold Font : ", "WSPRF1B");
    text(" Alerts Font Colour : ", "WSPRF2", "White");
    flag(" Alerts Bold Font : ", "WSPRF2B");
    text(" Between Distances Font Colour : ", "WSPRF3", "Blue");
    flag(" Between Distances Bold Font : ", "WSPRF3B");
    text(" Sig Above Threshold Font Colour : ", "WSPRF4", "Red");
    flag(" Sig Above Threshold Bold Font : ", "WSPRF4B");
    text(" Beyond Distance Font Colour : ", "WSPRF5", "Olive");
    flag(" Beyond Distance Bold Font : ", "WSPRF5B");
    text(" Odd Line Background Colour : ", "WSPROddLine", "CustomLtBlue");
    text(" Even Line Background Colour : ", "WSPREvenLine", "CustomLtYellow");
    text(" Highlight Background Colour : ", "WSPRHighlightLine", "Black");
    return lines;
}

} // namespace spotmira
