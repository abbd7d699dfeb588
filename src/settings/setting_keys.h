#pragma once

#include <QAnyStringView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <span>

namespace spotmira {

class SettingsStore;

// Whose value it is: one per running copy (the instance number follows the name), one for
// every copy, or a line of a band profile file.
enum class SettingScope { PerInstance, Shared, Profile };

enum class SettingKind { Integer, Flag, Text };

// The part of the program that reads and writes the value.
enum class SettingOwner {
    Window,
    Filters,
    Colours,
    Alerts,
    Smtp,
    Acquisition,
    Map,
    History,
    RunState,
    // The Spotmira_summary program's window.
    Summary
};

// Which passes of "/reset" delete the value: none, the per-instance pass for instances 1 to
// 4, or that pass and the one over the names without a number.
enum class SettingReset { Kept, Instances, InstancesAndShared };

// How the settings report shows a value.
enum class ReportForm {
    AsStored,
    // A distance slider's position times the distance scale.
    TimesDistanceScale,
    // The SNR slider's position as dB.
    LessThirty,
    // Never shown: the line only says so.
    NotAvailable,
    // A server address with any password in it replaced by "***".
    RedactedAddress,
};

// One line of the settings report: its place among the lines, label, form and default.
struct ReportLine {
    int order = 0;
    const char *label = nullptr;
    ReportForm form = ReportForm::AsStored;
    const char *fallback = nullptr;
};

// One stored value: every place that loads, saves, resets or reports values reads this.
struct SettingKey {
    const char *name;
    SettingScope scope;
    SettingKind kind;
    // The value when none is stored (text; flags "1" or "0").
    const char *fallback;
    // Integers: a stored value outside [minimum, maximum] gives the fallback. Every number
    // row has a range (the table's test checks it).
    int minimum;
    int maximum;
    SettingOwner owner;
    SettingReset reset;
    // The report's line, and the second line one value has had all along (order 0: none).
    ReportLine report;
    ReportLine secondReport = {};
    // Rows written before every out-of-range value gave the fallback set this; it is the
    // rule of every row now and changes nothing.
    bool outOfRangeIsFallback = false;
};

// A stored text read as `key`'s kind: the text itself for a text row; for a number or a flag
// the value, or the row's fallback when the text is no whole number or out of range.
QString typedValue(const SettingKey &key, const QString &stored);

// Every value the program stores, in the order they are saved.
std::span<const SettingKey> settingKeys();
// The row of `name`; none for a name the table does not hold.
const SettingKey *settingKey(QAnyStringView name);

// Stored values read through the table: typed, and the row's default for a value that is
// absent, no number or out of range.
class SettingValues {
public:
    // Every per-instance and shared row, as stored for `instance`.
    static SettingValues load(const SettingsStore &store, int instance);
    // Every profile row that a band profile file holds.
    static SettingValues fromProfile(const QStringList &lines);

    // Writes every value set here to the store (profile rows are not written there).
    void save(SettingsStore &store, int instance) const;
    // The profile rows set here, as a band profile file's lines.
    QStringList profileLines() const;

    bool contains(QAnyStringView name) const;
    int integer(QAnyStringView name) const;
    bool flag(QAnyStringView name) const;
    QString text(QAnyStringView name) const;
    // Whether the store held the value (rather than the default being used).
    bool isStored(QAnyStringView name) const;

    void setInteger(QAnyStringView name, int value);
    void setFlag(QAnyStringView name, bool value);
    void setText(QAnyStringView name, const QString &value);

private:
    void set(QAnyStringView name, const QString &value, bool stored);

    QHash<QString, QString> m_values;
    QHash<QString, bool> m_stored;
};

// Deletes the values of the two reset passes, as the table marks them.
void resetStoredSettings(SettingsStore &store);

// The settings report: the lines of the values read back from the store for `instance`,
// the lines the report has always had first, then one for every other value.
QStringList settingsReport(const SettingsStore &store, int instance, int distanceScale);

} // namespace spotmira
