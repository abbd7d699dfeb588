#include "settings/setting_keys.h"

#include "settings/server_address.h"
#include "settings/settings_store.h"

#include <algorithm>
#include <map>

namespace spotmira {

namespace {

// Every stored value, in the order they are saved: the window's place, the filters, the
// alert switches, the SMTP account, the counters and colours, then the values added since
// (desktop notifications, the spot source, the beacon watch, the map window), then the
// keys of the band profile files.
// clang-format off
constexpr SettingKey Keys[] = {
    {"SpotmiraLeft", SettingScope::PerInstance, SettingKind::Integer, "100", -16384, 16384, SettingOwner::Window, SettingReset::InstancesAndShared, {1, " Main  left : ", ReportForm::AsStored, "100"}},
    {"SpotmiraTop", SettingScope::PerInstance, SettingKind::Integer, "100", -16384, 16384, SettingOwner::Window, SettingReset::InstancesAndShared, {2, " Main  top : ", ReportForm::AsStored, "100"}},
    {"SpotmiraWidth", SettingScope::PerInstance, SettingKind::Integer, "430", 1, 16384, SettingOwner::Window, SettingReset::InstancesAndShared, {3, " Main  width : ", ReportForm::AsStored, "430"}},
    {"SpotmiraHeight", SettingScope::PerInstance, SettingKind::Integer, "450", 1, 16384, SettingOwner::Window, SettingReset::InstancesAndShared, {4, " Main  height : ", ReportForm::AsStored, "450"}},
    {"SpotmiraSLeft", SettingScope::Shared, SettingKind::Integer, "30", -16384, 16384, SettingOwner::Summary, SettingReset::Kept, {}},
    {"SpotmiraSTop", SettingScope::Shared, SettingKind::Integer, "30", -16384, 16384, SettingOwner::Summary, SettingReset::Kept, {}},
    {"SpotmiraSWidth", SettingScope::Shared, SettingKind::Integer, "800", 1, 16384, SettingOwner::Summary, SettingReset::Kept, {}},
    {"SpotmiraSHeight", SettingScope::Shared, SettingKind::Integer, "450", 1, 16384, SettingOwner::Summary, SettingReset::Kept, {}},
    {"SpotmiraFolder", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::Window, SettingReset::Kept, {}},
    {"WSPRToneAlert", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::Instances, {31, " Tone Alerts active : ", ReportForm::AsStored, "0"}},
    {"SpotmiraDScale", SettingScope::PerInstance, SettingKind::Integer, "50", 5, 100, SettingOwner::Filters, SettingReset::Kept, {}},
    {"WSPRRunCount", SettingScope::PerInstance, SettingKind::Integer, "0", 0, 2147483647, SettingOwner::RunState, SettingReset::Instances, {}},
    {"SpotmiraLastGet", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::Acquisition, SettingReset::InstancesAndShared, {}},
    {"WSPRBand", SettingScope::PerInstance, SettingKind::Text, "All", 0, 0, SettingOwner::Filters, SettingReset::InstancesAndShared, {5, " Band selected : ", ReportForm::AsStored, "All"}},
    {"WSPRSpotted", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::Filters, SettingReset::InstancesAndShared, {6, " Spotted Call filter : ", ReportForm::AsStored, ""}},
    {"WSPRSpotter", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::Filters, SettingReset::InstancesAndShared, {7, " Spotter Call filter : ", ReportForm::AsStored, ""}},
    {"WSPRLogic", SettingScope::PerInstance, SettingKind::Text, "AND", 0, 0, SettingOwner::Filters, SettingReset::InstancesAndShared, {8, " Logic mode : ", ReportForm::AsStored, "AND"}},
    {"WSPRToneF", SettingScope::PerInstance, SettingKind::Integer, "1200", 400, 2099, SettingOwner::Alerts, SettingReset::Kept, {32, " Alert Tone Freq Hz :", ReportForm::AsStored, "1200"}},
    {"WSPRDistAlert", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::Kept, {}},
    {"VAVIDAZOHost", SettingScope::PerInstance, SettingKind::Text, "Your SMTP Host address", 0, 0, SettingOwner::Smtp, SettingReset::InstancesAndShared, {10, " Email server : ", ReportForm::AsStored, "Not Set"}},
    {"WSPREmail", SettingScope::PerInstance, SettingKind::Text, "Your email", 0, 0, SettingOwner::Smtp, SettingReset::InstancesAndShared, {9, " Email address : ", ReportForm::AsStored, ""}},
    {"WSPRSMPTUserName", SettingScope::PerInstance, SettingKind::Text, "SMTP user Name", 0, 0, SettingOwner::Smtp, SettingReset::Instances, {12, " SMTP UserName : ", ReportForm::AsStored, ""}},
    {"VAVIDAZOpwd", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::Smtp, SettingReset::InstancesAndShared, {11, " Email password : Not available here", ReportForm::NotAvailable, ""}},
    {"VAVIDAZOport", SettingScope::PerInstance, SettingKind::Integer, "587", 1, 65535, SettingOwner::Smtp, SettingReset::InstancesAndShared, {13, " SMTP port : ", ReportForm::AsStored, "587"}},
    {"WSPREmailsCount", SettingScope::Shared, SettingKind::Integer, "0", 0, 2147483647, SettingOwner::Alerts, SettingReset::Kept, {14, " Email alerts via SMTP service : ", ReportForm::AsStored, "0"}},
    {"WSPRUpdInterval", SettingScope::PerInstance, SettingKind::Integer, "2", 1, 120, SettingOwner::Filters, SettingReset::InstancesAndShared, {15, " Update interval : ", ReportForm::AsStored, "2"}},
    {"WSPRDist", SettingScope::PerInstance, SettingKind::Integer, "1", 0, 100, SettingOwner::Filters, SettingReset::InstancesAndShared, {16, " Min distance setting : ", ReportForm::TimesDistanceScale, "1"}},
    {"WSPRdBmVal", SettingScope::PerInstance, SettingKind::Integer, "1", 0, 60, SettingOwner::Filters, SettingReset::InstancesAndShared, {18, " dB alert threshold setting : ", ReportForm::LessThirty, "1"}},
    {"WSPRGridNos", SettingScope::PerInstance, SettingKind::Integer, "20", 5, 1000, SettingOwner::Filters, SettingReset::InstancesAndShared, {19, " Max lines to display : ", ReportForm::AsStored, "20"}},
    {"WSPRet", SettingScope::PerInstance, SettingKind::Integer, "30", 2, 120, SettingOwner::Filters, SettingReset::InstancesAndShared, {20, " Internal elapsed timer : ", ReportForm::AsStored, "30"}},
    {"WSPRMaxD", SettingScope::PerInstance, SettingKind::Integer, "0", 0, 100, SettingOwner::Filters, SettingReset::InstancesAndShared, {17, " Max distance setting : ", ReportForm::TimesDistanceScale, "0"}, {21, " Min distance setting : ", ReportForm::AsStored, "0"}},
    {"WSPRLDThresh", SettingScope::PerInstance, SettingKind::Integer, "10", 0, 360, SettingOwner::Filters, SettingReset::Kept, {}},
    {"WSPRLastAlert", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::Alerts, SettingReset::Kept, {}},
    {"WSPRNoSpot", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::Filters, SettingReset::Kept, {}},
    {"WSPRSortDistance", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::InstancesAndShared, {22, " Use sort by distance : ", ReportForm::AsStored, "0"}},
    {"WSPRHideCols", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::InstancesAndShared, {23, " Hide columns : ", ReportForm::AsStored, "0"}},
    {"WSPRHistorical", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::InstancesAndShared, {24, " Historical query set : ", ReportForm::AsStored, "0"}},
    {"WSPRdBmAlert", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::InstancesAndShared, {25, " dB alert active : ", ReportForm::AsStored, "0"}},
    {"WSPRSigAlert", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::InstancesAndShared, {26, " Signal alert active : ", ReportForm::AsStored, "0"}},
    {"WSPRTimeSet", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::InstancesAndShared, {27, " Time set active : ", ReportForm::AsStored, "0"}},
    {"WSPRLinesSet", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::InstancesAndShared, {28, " Lines set active : ", ReportForm::AsStored, "0"}},
    {"WSPRDistMode", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::InstancesAndShared, {30, " Distance mode active : ", ReportForm::AsStored, "0"}},
    {"WSPRLastSet", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::Kept, {}},
    {"WSPRF1", SettingScope::PerInstance, SettingKind::Text, "Black", 0, 0, SettingOwner::Colours, SettingReset::Kept, {33, " Normal Font Colour : ", ReportForm::AsStored, "Black"}},
    {"WSPRF2", SettingScope::PerInstance, SettingKind::Text, "White", 0, 0, SettingOwner::Colours, SettingReset::Kept, {35, " Alerts Font Colour : ", ReportForm::AsStored, "White"}},
    {"WSPRF3", SettingScope::PerInstance, SettingKind::Text, "Blue", 0, 0, SettingOwner::Colours, SettingReset::Kept, {37, " Between Distances Font Colour : ", ReportForm::AsStored, "Blue"}},
    {"WSPRF4", SettingScope::PerInstance, SettingKind::Text, "Red", 0, 0, SettingOwner::Colours, SettingReset::Kept, {39, " Sig Above Threshold Font Colour : ", ReportForm::AsStored, "Red"}},
    {"WSPRF5", SettingScope::PerInstance, SettingKind::Text, "Olive", 0, 0, SettingOwner::Colours, SettingReset::Kept, {41, " Beyond Distance Font Colour : ", ReportForm::AsStored, "Olive"}},
    {"WSPRF1B", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Colours, SettingReset::Kept, {34, " Normal Bold Font : ", ReportForm::AsStored, "0"}},
    {"WSPRF2B", SettingScope::PerInstance, SettingKind::Flag, "1", 0, 0, SettingOwner::Colours, SettingReset::Kept, {36, " Alerts Bold Font : ", ReportForm::AsStored, "0"}},
    {"WSPRF3B", SettingScope::PerInstance, SettingKind::Flag, "1", 0, 0, SettingOwner::Colours, SettingReset::Kept, {38, " Between Distances Bold Font : ", ReportForm::AsStored, "0"}},
    {"WSPRF4B", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Colours, SettingReset::Kept, {40, " Sig Above Threshold Bold Font : ", ReportForm::AsStored, "0"}},
    {"WSPRF5B", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Colours, SettingReset::Kept, {42, " Beyond Distance Bold Font : ", ReportForm::AsStored, "0"}},
    {"WSPROddLine", SettingScope::PerInstance, SettingKind::Text, "CustomLtBlue", 0, 0, SettingOwner::Colours, SettingReset::Kept, {43, " Odd Line Background Colour : ", ReportForm::AsStored, "CustomLtBlue"}},
    {"WSPREvenLine", SettingScope::PerInstance, SettingKind::Text, "CustomLtYellow", 0, 0, SettingOwner::Colours, SettingReset::Kept, {44, " Even Line Background Colour : ", ReportForm::AsStored, "CustomLtYellow"}},
    {"WSPRHighlightLine", SettingScope::PerInstance, SettingKind::Text, "Black", 0, 0, SettingOwner::Colours, SettingReset::Kept, {45, " Highlight Background Colour : ", ReportForm::AsStored, "Black"}},
    {"WSPRDSTSet", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::InstancesAndShared, {29, " Distance set active : ", ReportForm::AsStored, "0"}},
    {"WSPRDesktopNotify", SettingScope::PerInstance, SettingKind::Flag, "1", 0, 0, SettingOwner::Alerts, SettingReset::InstancesAndShared, {}},
    {"WSPRSource", SettingScope::PerInstance, SettingKind::Integer, "0", 0, 2, SettingOwner::Acquisition, SettingReset::InstancesAndShared, {}, {}, true},
    {"WSPRBeaconWatch", SettingScope::PerInstance, SettingKind::Integer, "0", 0, 720, SettingOwner::Acquisition, SettingReset::InstancesAndShared, {}},
    {"WSPRBeaconHeard", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::Acquisition, SettingReset::InstancesAndShared, {}},
    {"WSPRBeaconSilent", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Acquisition, SettingReset::InstancesAndShared, {}},
    {"WSPRMapLeft", SettingScope::PerInstance, SettingKind::Integer, "60", -16384, 16384, SettingOwner::Map, SettingReset::InstancesAndShared, {}},
    {"WSPRMapTop", SettingScope::PerInstance, SettingKind::Integer, "60", -16384, 16384, SettingOwner::Map, SettingReset::InstancesAndShared, {}},
    {"WSPRMapWidth", SettingScope::PerInstance, SettingKind::Integer, "900", 1, 16384, SettingOwner::Map, SettingReset::InstancesAndShared, {}},
    {"WSPRMapHeight", SettingScope::PerInstance, SettingKind::Integer, "520", 1, 16384, SettingOwner::Map, SettingReset::InstancesAndShared, {}},
    {"WSPRMapProjection", SettingScope::PerInstance, SettingKind::Integer, "0", 0, 1, SettingOwner::Map, SettingReset::InstancesAndShared, {}},
    {"WSPRHistoryDays", SettingScope::PerInstance, SettingKind::Integer, "30", 0, 3650, SettingOwner::History, SettingReset::InstancesAndShared, {}},
    {"WSPRHistoryAddress", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::History, SettingReset::InstancesAndShared, {0, nullptr, ReportForm::RedactedAddress, ""}},
    {"WSPRHistoryUser", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::History, SettingReset::InstancesAndShared, {}},
    {"WSPRHistoryPassword", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::History, SettingReset::InstancesAndShared, {0, nullptr, ReportForm::NotAvailable, ""}},
    {"WSPROpeningPaths", SettingScope::PerInstance, SettingKind::Integer, "2", 2, 50, SettingOwner::Alerts, SettingReset::InstancesAndShared, {}},
    {"WSPROpeningMinutes", SettingScope::PerInstance, SettingKind::Integer, "30", 5, 240, SettingOwner::Alerts, SettingReset::InstancesAndShared, {}},
    {"WSPROpeningLimit", SettingScope::PerInstance, SettingKind::Integer, "6", 1, 60, SettingOwner::Alerts, SettingReset::InstancesAndShared, {}},
    {"WSPROpeningBands", SettingScope::PerInstance, SettingKind::Text, "10 m,6 m,4 m,2 m,70 cm", 0, 0, SettingOwner::Alerts, SettingReset::InstancesAndShared, {}},
    {"WSPROpeningsTold", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::RunState, SettingReset::Instances, {}},
    {"WSPRMyGrid", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::Map, SettingReset::InstancesAndShared, {}},
    {"WSPRMapZoomWorld", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::Map, SettingReset::InstancesAndShared, {}},
    {"WSPRMapZoomAzimuthal", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::Map, SettingReset::InstancesAndShared, {}},
    {"WSPREmailFrom", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::Smtp, SettingReset::InstancesAndShared, {}},
    {"WSPRMyCall", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::Filters, SettingReset::InstancesAndShared, {}},
    {"WSPRFarAllBands", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::InstancesAndShared, {}},
    {"WSPRWsjtxAddress", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::Acquisition, SettingReset::InstancesAndShared, {}},
    {"WSPRCompareMode", SettingScope::PerInstance, SettingKind::Integer, "0", 0, 2, SettingOwner::History, SettingReset::InstancesAndShared, {}},
    {"WSPRCompareA", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::History, SettingReset::InstancesAndShared, {}},
    {"WSPRCompareB", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::History, SettingReset::InstancesAndShared, {}},
    {"WSPRCompareBand", SettingScope::PerInstance, SettingKind::Text, "All bands", 0, 0, SettingOwner::History, SettingReset::InstancesAndShared, {}},
    {"WSPRCompareRange", SettingScope::PerInstance, SettingKind::Integer, "0", 0, 3, SettingOwner::History, SettingReset::InstancesAndShared, {}},
    {"WSPRCompareFrom", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::History, SettingReset::InstancesAndShared, {}},
    {"WSPRCompareTo", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::History, SettingReset::InstancesAndShared, {}},
    {"WSPRCompareSource", SettingScope::PerInstance, SettingKind::Integer, "0", 0, 1, SettingOwner::History, SettingReset::InstancesAndShared, {}},
    {"WSPRCompareRaw", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::History, SettingReset::InstancesAndShared, {}},
    {"WSPRAllWsprFile", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::Acquisition, SettingReset::InstancesAndShared, {}},
    {"WSPRPskrFeed", SettingScope::PerInstance, SettingKind::Flag, "0", 0, 0, SettingOwner::Acquisition, SettingReset::InstancesAndShared, {}},
    {"WSPRPushUrls", SettingScope::PerInstance, SettingKind::Text, "", 0, 0, SettingOwner::Alerts, SettingReset::InstancesAndShared, {0, nullptr, ReportForm::NotAvailable, ""}},
    {"Spotted", SettingScope::Profile, SettingKind::Text, "", 0, 0, SettingOwner::Filters, SettingReset::Kept, {}},
    {"Spotter", SettingScope::Profile, SettingKind::Text, "", 0, 0, SettingOwner::Filters, SettingReset::Kept, {}},
    {"Logic", SettingScope::Profile, SettingKind::Text, "AND", 0, 0, SettingOwner::Filters, SettingReset::Kept, {}},
    {"UI", SettingScope::Profile, SettingKind::Integer, "2", 1, 120, SettingOwner::Filters, SettingReset::Kept, {}},
    {"MinDVal", SettingScope::Profile, SettingKind::Integer, "1", 0, 100, SettingOwner::Filters, SettingReset::Kept, {}},
    {"MaxDVal", SettingScope::Profile, SettingKind::Integer, "0", 0, 100, SettingOwner::Filters, SettingReset::Kept, {}},
    {"ETVal", SettingScope::Profile, SettingKind::Integer, "30", 2, 120, SettingOwner::Filters, SettingReset::Kept, {}},
    {"ECVal", SettingScope::Profile, SettingKind::Integer, "20", 5, 1000, SettingOwner::Filters, SettingReset::Kept, {}},
    {"SNRVal", SettingScope::Profile, SettingKind::Integer, "1", 0, 60, SettingOwner::Filters, SettingReset::Kept, {}},
    {"ATNVal", SettingScope::Profile, SettingKind::Integer, "12", 4, 20, SettingOwner::Alerts, SettingReset::Kept, {}},
    {"VDMOn", SettingScope::Profile, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::Kept, {}},
    {"SKMOn", SettingScope::Profile, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::Kept, {}},
    {"HTXOn", SettingScope::Profile, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::Kept, {}},
    {"ALOn", SettingScope::Profile, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::Kept, {}},
    {"ALTOn", SettingScope::Profile, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::Kept, {}},
    {"TIMESELOn", SettingScope::Profile, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::Kept, {}},
    {"ECOn", SettingScope::Profile, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::Kept, {}},
    {"SNROn", SettingScope::Profile, SettingKind::Flag, "0", 0, 0, SettingOwner::Filters, SettingReset::Kept, {}},
};
// clang-format on

QString storeText(const SettingsStore &store, const SettingKey &key, int instance,
                  const QString &fallback)
{
    // A Shared key goes to the shared place whatever the instance. A Profile key would be read as
    // if it belonged to the instance, so both callers skip that scope first.
    return store.text(QLatin1String(key.name),
                      key.scope == SettingScope::Shared ? SettingsStore::Shared : instance,
                      fallback);
}

} // namespace

// A value that is no whole number, a flag other than 0 or 1, or an integer outside the row's
// range gives the fallback: a hand-edited or damaged file (a negative retention, a huge
// window) never acts as a deliberate choice.
QString typedValue(const SettingKey &key, const QString &stored)
{
    if (key.kind == SettingKind::Text)
        return stored;
    bool ok = false;
    const int value = stored.trimmed().toInt(&ok);
    if (!ok)
        return QLatin1String(key.fallback);
    if (key.kind == SettingKind::Flag)
        return value == 0 || value == 1 ? QString::number(value) : QLatin1String(key.fallback);
    // A row without a range (both 0) takes any number; the key table's test requires every
    // number row to have one.
    const bool ranged = key.minimum != 0 || key.maximum != 0;
    if (ranged && (value < key.minimum || value > key.maximum))
        return QLatin1String(key.fallback);
    return QString::number(value);
}

// The span refers to the constant table itself, so it stays valid for the whole run. Its order is
// the order in which values are saved.
std::span<const SettingKey> settingKeys()
{
    return Keys;
}

// Searches the table from the top, case-sensitively, across all scopes, so a name has to be unique
// in the whole table: a second row with the same name would never be found. The result points into
// the constant table and stays valid; an unknown name gives null.
const SettingKey *settingKey(QAnyStringView name)
{
    const auto it = std::find_if(std::begin(Keys), std::end(Keys), [name](const SettingKey &key) {
        return QAnyStringView::equal(name, QLatin1String(key.name));
    });
    return it == std::end(Keys) ? nullptr : &*it;
}

SettingValues SettingValues::load(const SettingsStore &store, int instance)
{
    SettingValues values;
    for (const SettingKey &key : Keys) {
        if (key.scope == SettingScope::Profile)
            continue;
        const bool stored =
            store.contains(QLatin1String(key.name),
                           key.scope == SettingScope::Shared ? SettingsStore::Shared : instance);
        const QString text = storeText(store, key, instance, QLatin1String(key.fallback));
        values.set(QLatin1String(key.name), typedValue(key, text), stored);
    }
    return values;
}

// Walks the table and not the held values, which gives a fixed order and leaves out anything the
// table does not name. A key that is not held is left as it is in the store. The stored mark plays
// no part: saving right after loading also writes the fallbacks, and at the next load they count
// as stored.
void SettingValues::save(SettingsStore &store, int instance) const
{
    for (const SettingKey &key : Keys) {
        const auto it = m_values.constFind(QLatin1String(key.name));
        if (key.scope == SettingScope::Profile || it == m_values.constEnd())
            continue;
        // The text goes out as it is held; typed() is applied when loading, so a number set out of
        // range is stored so and brought inside at the next load.
        store.setText(QLatin1String(key.name),
                      key.scope == SettingScope::Shared ? SettingsStore::Shared : instance, *it);
    }
}

// Tells whether a value is held here, be it a fallback or not; text() can still answer for a table
// key that is not held.
bool SettingValues::contains(QAnyStringView name) const
{
    return m_values.contains(name.toString());
}

// Gives 0 when the text is no whole number. Loaded integers cannot cause that, since typed() has
// checked them, but one put in with setText() can.
int SettingValues::integer(QAnyStringView name) const
{
    return text(name).toInt();
}

// Only the exact text "1" is true. Loading and setFlag() produce that form; a flag given through
// setText() as "true" or "2" reads as false.
bool SettingValues::flag(QAnyStringView name) const
{
    return text(name) == QLatin1String("1");
}

// A held value comes first, then the table's fallback, so an empty SettingValues still answers for
// every table key, Profile ones included. A name outside the table stops a debug build at the
// assertion and gives an empty text where assertions are off.
QString SettingValues::text(QAnyStringView name) const
{
    const auto it = m_values.constFind(name.toString());
    if (it != m_values.constEnd())
        return *it;
    const SettingKey *key = settingKey(name);
    Q_ASSERT_X(key, "SettingValues", "a value the key table does not hold");
    return key ? QLatin1String(key->fallback) : QString();
}

// False for a fallback filled in by load() and also for a name that was never set. Setting a value
// makes it true at once, before save() has written anything.
bool SettingValues::isStored(QAnyStringView name) const
{
    return m_stored.value(name.toString());
}

// The value is taken without a look at the row's range or kind; callers that need the limits at
// once must apply them first.
void SettingValues::setInteger(QAnyStringView name, int value)
{
    set(name, QString::number(value), true);
}

// Writes the two texts that typed() also produces, which flag() and the saved form depend on.
void SettingValues::setFlag(QAnyStringView name, bool value)
{
    set(name, value ? QStringLiteral("1") : QStringLiteral("0"), true);
}

// Suits a value of any kind that is already text, but unlike loading it does not check or
// normalise it.
void SettingValues::setText(QAnyStringView name, const QString &value)
{
    set(name, value, true);
}

// The one place that changes the held values. The text and its mark are inserted together,
// replacing earlier ones, so both containers have the same keys. With assertions off an unknown
// name is kept and can be read back, but save() never writes it.
void SettingValues::set(QAnyStringView name, const QString &value, bool stored)
{
    Q_ASSERT_X(settingKey(name), "SettingValues", "a value the key table does not hold");
    m_values.insert(name.toString(), value);
    m_stored.insert(name.toString(), stored);
}

// Removes entries instead of writing fallbacks, so the next load() finds the keys missing, fills
// in the fallbacks and marks them as not stored. A SettingValues loaded earlier keeps its old
// values, and saving it afterwards would bring them back.
void resetStoredSettings(SettingsStore &store)
{
    // Clears instances 1 to 4 whichever one is running. Keys marked Kept, such as the colours,
    // stay, and so does the shared email count.
    for (int instance = 1; instance <= 4; ++instance) {
        for (const SettingKey &key : Keys) {
            if (key.scope == SettingScope::PerInstance && key.reset != SettingReset::Kept)
                store.remove(QLatin1String(key.name), instance);
        }
    }
    // A second pass over the shared place, for values kept there under the name of a per-instance
    // key. WSPRBand goes from both places; WSPRToneAlert, marked Instances, goes from the four
    // instances only.
    for (const SettingKey &key : Keys) {
        if (key.scope == SettingScope::PerInstance && key.reset == SettingReset::InstancesAndShared)
            store.remove(QLatin1String(key.name), SettingsStore::Shared);
    }
}

QStringList settingsReport(const SettingsStore &store, int instance, int distanceScale)
{
    const auto shown = [&](const SettingKey &key, const ReportLine &line) {
        if (line.form == ReportForm::NotAvailable)
            return QString::fromLatin1(line.label);
        const QString value = storeText(store, key, instance, QLatin1String(line.fallback));
        if (line.form == ReportForm::RedactedAddress)
            return QLatin1String(line.label) + ServerAddress::redacted(value);
        if (key.kind == SettingKind::Text)
            return QLatin1String(line.label) + value;
        bool ok = false;
        int number = value.trimmed().toInt(&ok);
        if (!ok)
            number = QByteArray(line.fallback).toInt();
        if (key.kind == SettingKind::Flag)
            return QLatin1String(line.label) +
                   (number != 0 ? QStringLiteral("True ") : QStringLiteral("False "));
        if (line.form == ReportForm::TimesDistanceScale)
            number *= distanceScale;
        else if (line.form == ReportForm::LessThirty)
            number -= 30;
        return QLatin1String(line.label) + QString::number(number);
    };

    // The lines the report has always had, in their order; then every other stored value.
    std::map<int, QString> ordered;
    QStringList others;
    for (const SettingKey &key : Keys) {
        if (key.scope == SettingScope::Profile)
            continue;
        for (const ReportLine &line : {key.report, key.secondReport}) {
            if (line.order > 0)
                ordered[line.order] = shown(key, line);
        }
        if (key.report.order == 0) {
            // A secret says only that it is not shown; an address loses its password.
            const bool secret = key.report.form == ReportForm::NotAvailable;
            const QByteArray label = QByteArray(" ") + key.name + (secret ? " : not shown" : " : ");
            others << shown(key, {0, label.constData(), key.report.form, key.fallback});
        }
    }
    QStringList lines;
    for (const auto &[order, line] : ordered)
        lines << line;
    return lines + others;
}

} // namespace spotmira
