/*
 * Carries values as text between controls and two stores, the settings and a band profile. The
 * bind overloads for widgets wrap a control in a pair of closures and pass them to the last
 * overload, which appends them to m_bindings; loading and saving then walk that list without
 * knowing the kind of control. The closures hold plain pointers, so the controls must outlive
 * their use here.
 */
#include "settings/control_bindings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>

namespace spotmira {

// Text that is no number loads as 0, and QScrollBar limits a value to its range, so the range has
// to be set before loading.
void ControlBindings::bind(const char *key, const char *profileKey, QScrollBar *slider)
{
    bind(
        key, profileKey, [slider](const QString &text) { slider->setValue(text.toInt()); },
        [slider] { return QString::number(slider->value()); });
}

void ControlBindings::bind(const char *key, const char *profileKey, QCheckBox *box)
{
    bind(
        key, profileKey,
        [box](const QString &text) { box->setChecked(text == QLatin1String("1")); },
        [box] { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); });
}

void ControlBindings::bind(const char *key, const char *profileKey, QLineEdit *field)
{
    bind(
        key, profileKey, [field](const QString &text) { field->setText(text); },
        [field] { return field->text(); });
}

void ControlBindings::bind(const char *key, const char *profileKey, QComboBox *selector)
{
    // setEditText changes the text of an editable combo box without selecting an item, so a value
    // absent from the list can be shown.
    bind(
        key, profileKey, [selector](const QString &text) { selector->setEditText(text); },
        [selector] { return selector->currentText(); });
}

// Either key may be null, which leaves the control out of that store. The key pointers are kept,
// not copied, so they must point to text that lasts, such as literals.
void ControlBindings::bind(const char *key, const char *profileKey, Load load, Save save)
{
    Q_ASSERT_X(!key || settingKey(QLatin1String(key)), "ControlBindings", key);
    Q_ASSERT_X(!profileKey || settingKey(QLatin1String(profileKey)), "ControlBindings", profileKey);
    m_bindings.append({key, profileKey, std::move(load), std::move(save)});
}

void ControlBindings::load(const SettingValues &values) const
{
    for (const Binding &binding : m_bindings) {
        if (binding.key)
            binding.load(values.text(QLatin1String(binding.key)));
    }
}

void ControlBindings::save(SettingValues &values) const
{
    for (const Binding &binding : m_bindings) {
        if (binding.key)
            values.setText(QLatin1String(binding.key), binding.save());
    }
}

// The first binding wins if two share a profile key.
const ControlBindings::Binding *ControlBindings::ofProfileKey(QAnyStringView profileKey) const
{
    for (const Binding &binding : m_bindings) {
        if (binding.profileKey &&
            QAnyStringView::equal(profileKey, QLatin1String(binding.profileKey)))
            return &binding;
    }
    return nullptr;
}

// Goes through the key table, not m_bindings, so the order of binding has no effect here. A key
// the profile lacks leaves its control as it is.
void ControlBindings::loadProfile(const BandProfile &profile) const
{
    for (const SettingKey &key : settingKeys()) {
        const Binding *binding =
            key.scope == SettingScope::Profile ? ofProfileKey(QLatin1String(key.name)) : nullptr;
        if (!binding)
            continue;
        const QString name = QLatin1String(key.name);
        if (key.kind == SettingKind::Integer) {
            if (const auto number = profile.text(name))
                binding->load(typedValue(key, *number));
        } else if (key.kind == SettingKind::Flag) {
            // Profiles write flags as "True" and "False", while the closures of a check box speak
            // "1" and "0"; profile() translates back.
            if (const auto on = profile.flag(name))
                binding->load(*on ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (const auto text = profile.text(name)) {
            binding->load(*text);
        }
    }
}

BandProfile ControlBindings::profile() const
{
    BandProfile profile;
    for (const Binding &binding : m_bindings) {
        if (!binding.profileKey)
            continue;
        const QString name = QLatin1String(binding.profileKey);
        // Gives the kind that decides how the value is written. The name must be in the key table,
        // as bind asserts.
        const SettingKey *key = settingKey(name);
        const QString value = binding.save();
        if (key->kind == SettingKind::Integer)
            profile.setNumber(name, value.toInt());
        else if (key->kind == SettingKind::Flag)
            profile.setFlag(name, value == QLatin1String("1"));
        else
            profile.set(name, value);
    }
    return profile;
}

} // namespace spotmira
