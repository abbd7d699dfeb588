#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

#include "view/metric_layout.h"

class QCheckBox;
class QComboBox;
class QFont;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScreen;
class QScrollBar;
class QWidget;

// Small builders for the window's controls: each gets its form name as objectName, its
// place and its tool-tip hint, so that a panel reads as the inventory it implements.
namespace spotmira::controls {

QLabel *label(QWidget *parent, const QString &text, const QPoint &at);
QLineEdit *lineEdit(QWidget *parent, const QString &formName, const QRect &place,
                    const QString &text = {}, const QString &hint = {});
QLineEdit *readOnlyBox(QWidget *parent, const QString &formName, const QRect &place,
                       const QString &text = {}, const QString &hint = {});
// Letters typed are shown and kept in upper case.
QLineEdit *upperCaseEdit(QWidget *parent, const QString &formName, const QRect &place,
                         const QString &text = {}, const QString &hint = {});
QPushButton *button(QWidget *parent, const QString &formName, const QRect &place,
                    const QString &caption, const QString &hint = {});
QCheckBox *checkBox(QWidget *parent, const QString &formName, const QRect &place,
                    const QString &caption, const QString &hint = {});
// A horizontal slider with its range and start position.
QScrollBar *slider(QWidget *parent, const QString &formName, const QRect &place, int minimum,
                   int maximum, int position, const QString &hint = {});
// Keeps a value box in step with its slider both ways: the box shows `shown(position)` of
// every position the slider takes; a number typed into the box moves the slider to
// `position(number)`, within its range, on Enter or when the box loses focus; any other text
// is refused and the box shows the slider's value again. Returns what shows the slider's value
// in the box.
std::function<void()> bindValueBox(QScrollBar *slider, QLineEdit *box,
                                   std::function<int(int)> shown, std::function<int(int)> position);
// A window's place and size brought inside the screen's available area: no larger than
// the area, no edge outside it. A stored place from another screen or a corrupt value must
// not keep a window out of reach.
QRect fittedInside(const QRect &wanted, const QRect &available);
// `wanted` moved down and right by `step` until it lies `step` or more from every corner in
// `taken` (the places of the copies already running), so that a further copy never opens
// exactly over another.
QPoint placedApart(const QPoint &wanted, const QList<QPoint> &taken, int step);
// The screen's available area in whole device pixels: at a fractional scale its size in
// device-independent pixels is rounded, perhaps up by one.
QRect availableArea(const QScreen &screen);
QComboBox *dropDown(QWidget *parent, const QString &formName, const QRect &place,
                    const QStringList &items, const QString &text, const QString &hint = {});
// A filled rectangle (lamps and indicators).
QFrame *shape(QWidget *parent, const QString &formName, const QRect &place, const QColor &fill,
              const QString &hint = {});

void setBackground(QWidget *widget, const QColor &colour);
void setTextColour(QWidget *widget, const QColor &colour);

// A panel that spans the window but owns only scattered controls must not hide the
// controls of a sibling panel: restrict it to the rectangles of its children.
void restrictToChildren(QWidget *panel);

// `follower` is shown and hidden with `leader`.
void followVisibility(QWidget *leader, QWidget *follower);

// How much larger the font is than the form's design font (8 point at 96 dots per inch:
// digits 6 pixels wide, lines 13 pixels high); never below 1.
QSizeF fontScale(const QFont &font);
// The size a control's caption or value needs in its font.
QSize textNeed(const QWidget *widget);
// Places the children of `panels`, which share one origin, by their font: each keeps its
// designed place in the arrangement, scaled and moved on so its text fits (see
// MetricLayout). `anchors` are designed corners of other things laid out with them. The
// designed places are remembered, so it can run again after the font changes.
MetricLayout placeByFont(const QList<QWidget *> &panels, const QList<QPoint> &anchors = {});
// Wraps a panel's controls, as placed, into rows no wider than `width`: controls that overlap
// horizontally stay together as one group, and a group that would end past `width` starts a
// new row below the others, at the first group's left edge. Each row keeps the first row's
// height. `spanning` controls (a bar over the top) join no group and are cut to the first
// row. Returns the panel's new size.
QSize wrapInRows(QWidget *panel, int width, const QList<QWidget *> &spanning = {});
// Moves a panel's controls up so that the topmost lies `margin` below the panel's top, and
// sizes the panel to them. Returns the panel's new size.
QSize gatherAtTop(QWidget *panel, int margin);
// Gives each control an accessible name: the caption of the label that names it (its
// buddy), else its own caption, else its hint; and the hint as its description.
void nameForAccessibility(QWidget *root);

} // namespace spotmira::controls
