#pragma once

// Tab and Shift+Tab through a window, as a keyboard user goes: every control the window
// shows is met, none keeps the key, and Shift+Tab goes the same round backwards.
#include <QApplication>
#include <QSet>
#include <QTest>
#include <QWidget>

#include <algorithm>

namespace spotmira::testing {

// Every control of `top` that Tab can reach as the window shows it now.
inline QSet<QWidget *> tabStops(QWidget *top)
{
    QSet<QWidget *> stops;
    for (QWidget *widget : top->findChildren<QWidget *>()) {
        if (widget->window() == top && widget->isVisible() && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            stops.insert(widget);
    }
    return stops;
}

inline QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(none)");
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) +
                                                QLatin1Char(':') + widget->accessibleName()
                                          : widget->objectName();
}

// Presses `key` from control to control, starting at `first`, until the focus comes back
// to it; returns the controls met on the way, in order, and fails on a control it stays
// in or a round that does not close.
inline QList<QWidget *> walk(QWidget *first, Qt::Key key, int limit)
{
    QList<QWidget *> met;
    first->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < limit; ++step) {
        QWidget *before = QApplication::focusWidget();
        QTest::keyClick(before, key);
        QWidget *now = QApplication::focusWidget();
        if (now == before) {
            qWarning() << "the focus stays in" << nameOf(now);
            return {};
        }
        if (now == first)
            return met;
        met << now;
    }
    QStringList names;
    for (const QWidget *widget : met)
        names << nameOf(widget);
    qWarning() << "no round after" << limit << "steps:" << names;
    return {};
}

inline void checkRound(QWidget *top)
{
    top->raise();
    top->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), top);
    const QSet<QWidget *> stops = tabStops(top);
    QStringList all;
    for (const QWidget *widget : stops)
        all << nameOf(widget);
    QVERIFY2(stops.size() >= 2, qPrintable(all.join(QStringLiteral(", "))));
    QWidget *first = *stops.begin();
    const QList<QWidget *> forward = walk(first, Qt::Key_Tab, int(stops.size()) * 2);
    QVERIFY(!forward.isEmpty());
    QSet<QWidget *> missed = stops;
    missed.remove(first);
    for (QWidget *widget : forward)
        missed.remove(widget);
    QStringList names;
    for (const QWidget *widget : missed)
        names << nameOf(widget);
    QVERIFY2(missed.isEmpty(),
             qPrintable(QStringLiteral("Tab never reaches ") + names.join(QStringLiteral(", "))));
    // Shift+Tab goes the same round backwards.
    QList<QWidget *> backward = walk(first, Qt::Key_Backtab, int(stops.size()) * 2);
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(backward, forward);
}

} // namespace spotmira::testing
