#pragma once

// Finding a window's controls in the two ways its tests need. By form name: the
// `objectName` the window gives each control, which the tests of the form's inventory
// check. By role and name: as a user reads the window and as a screen reader meets it on
// the accessibility bus (AT-SPI): a button by its caption, a check box by its text, a box
// by the label that stands for it, a table by its accessible name. A lookup by role checks
// more than one by form name: the control must also carry the caption or label it is found
// by, and be the only one of its role that does.
#include <QAbstractButton>
#include <QAccessible>
#include <QAnyStringView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QWidget>

namespace spotmira::testing {

// The control of a window by its form name.
template <typename T = QWidget> T *control(const QWidget &window, const char *formName)
{
    return window.findChild<T *>(QLatin1String(formName));
}

namespace detail {

inline QAccessibleInterface *accessibleOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Of several controls that fit, the one the window shows: a user meets only that one.
// Null, with a warning naming them, when none fits or several do.
template <typename T>
T *theOne(QList<T *> found, const QWidget &window, const char *what, const QString &name)
{
    if (found.size() > 1) {
        QList<T *> shown;
        for (T *widget : found) {
            if (widget->isVisibleTo(&window))
                shown << widget;
        }
        if (!shown.isEmpty())
            found = shown;
    }
    if (found.size() == 1)
        return found.first();
    QStringList names;
    for (T *widget : found)
        names << widget->objectName();
    qWarning("%s \"%s\" in %s: %s", what, qPrintable(name), qPrintable(window.objectName()),
             found.isEmpty() ? "none" : qPrintable(names.join(QLatin1String(", "))));
    return nullptr;
}

// Whether a label's name `label` is the caption `caption`; a label may end in a colon
// ("Exclude:") that the caption leaves out.
inline bool captionIs(const QString &label, const QString &caption)
{
    return label == caption || label == caption + QLatin1Char(':');
}

} // namespace detail

// The control of `window` of accessible role `role` that is named `name`.
template <typename T = QWidget>
T *controlNamed(const QWidget &window, QAccessible::Role role, QAnyStringView wanted)
{
    const QString name = wanted.toString();
    QList<T *> found;
    for (T *widget : window.findChildren<T *>()) {
        const QAccessibleInterface *face = detail::accessibleOf(widget);
        if (face && face->role() == role && face->text(QAccessible::Name) == name)
            found << widget;
    }
    return detail::theOne(found, window, "a control named", name);
}

// The control that the label with the caption `caption` stands for (its buddy, which the
// accessibility bus gives as the label's "label for" relation).
template <typename T = QWidget> T *labelled(const QWidget &window, QAnyStringView wanted)
{
    const QString caption = wanted.toString();
    QList<T *> found;
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        QAccessibleInterface *face = detail::accessibleOf(widget);
        if (!face || face->role() != QAccessible::StaticText ||
            !detail::captionIs(face->text(QAccessible::Name), caption))
            continue;
        for (const auto &[target, relation] : face->relations(QAccessible::Labelled)) {
            if (auto *control = qobject_cast<T *>(target->object()); control && control != widget)
                found << control;
        }
    }
    return detail::theOne(found, window, "a control labelled", caption);
}

// A push button by its caption, as a user reads it (without its shortcut's '&').
inline QPushButton *button(const QWidget &window, QAnyStringView caption)
{
    return controlNamed<QPushButton>(window, QAccessible::Button, caption);
}

// A check box by its text.
inline QCheckBox *checkBox(const QWidget &window, QAnyStringView text)
{
    return controlNamed<QCheckBox>(window, QAccessible::CheckBox, text);
}

// A drop-down list by the label that stands for it.
inline QComboBox *comboBox(const QWidget &window, QAnyStringView caption)
{
    return labelled<QComboBox>(window, caption);
}

// A text box by the label that stands for it.
inline QLineEdit *textBox(const QWidget &window, QAnyStringView caption)
{
    return labelled<QLineEdit>(window, caption);
}

// A number box by the label that stands for it.
inline QSpinBox *spinBox(const QWidget &window, QAnyStringView caption)
{
    return labelled<QSpinBox>(window, caption);
}

// A table by its accessible name, or the window's one table when no name is given. A table
// inside another one (a grid's frozen heading row) is a part of that one.
inline QTableView *table(const QWidget &window, QAnyStringView wanted = {})
{
    const QString name = wanted.toString();
    const auto insideATable = [&window](const QWidget *view) {
        for (const QWidget *up = view->parentWidget(); up && up != &window;
             up = up->parentWidget()) {
            if (qobject_cast<const QTableView *>(up))
                return true;
        }
        return false;
    };
    QList<QTableView *> found;
    for (QTableView *view : window.findChildren<QTableView *>()) {
        if (insideATable(view))
            continue;
        const QAccessibleInterface *face = detail::accessibleOf(view);
        if (face && face->role() == QAccessible::Table &&
            (name.isEmpty() || face->text(QAccessible::Name) == name))
            found << view;
    }
    return detail::theOne(found, window, "a table named", name);
}

} // namespace spotmira::testing
