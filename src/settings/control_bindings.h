#pragma once

#include "settings/band_profile.h"
#include "settings/setting_keys.h"

#include <QList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QScrollBar;

namespace spotmira {

// Stored values, and the band profile keys, bound to the controls that show them: load,
// save and the profiles are made from the bindings, so a control is named once.
class ControlBindings {
public:
    // A value's text as the key table types it: a number, "1"/"0" or text.
    using Load = std::function<void(const QString &text)>;
    using Save = std::function<QString()>;

    // `profileKey` may be null: the value is not kept in band profiles.
    void bind(const char *key, const char *profileKey, QScrollBar *slider);
    void bind(const char *key, const char *profileKey, QCheckBox *box);
    void bind(const char *key, const char *profileKey, QLineEdit *field);
    // The selector's edit text.
    void bind(const char *key, const char *profileKey, QComboBox *selector);
    void bind(const char *key, const char *profileKey, Load load, Save save);

    // Sets the controls in the order they were bound (some controls' changes move others).
    void load(const SettingValues &values) const;
    void save(SettingValues &values) const;

    // Sets the controls of the keys the profile holds, in the key table's order.
    void loadProfile(const BandProfile &profile) const;
    BandProfile profile() const;

private:
    struct Binding {
        const char *key;
        const char *profileKey;
        Load load;
        Save save;
    };
    const Binding *ofProfileKey(QAnyStringView profileKey) const;

    QList<Binding> m_bindings;
};

} // namespace spotmira
