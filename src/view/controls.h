#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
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

} // namespace spotmira::controls
