#include "view/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegion>
#include <QScrollBar>

namespace spotmira::controls {

namespace {

template <typename Widget>
Widget *placed(Widget *widget, const QString &formName, const QRect &place, const QString &hint)
{
    widget->setObjectName(formName);
    widget->setGeometry(place);
    if (!hint.isEmpty())
        widget->setToolTip(hint);
    return widget;
}

} // namespace

QLabel *label(QWidget *parent, const QString &text, const QPoint &at)
{
    auto *widget = new QLabel(text, parent);
    widget->move(at);
    widget->adjustSize();
    return widget;
}

QLineEdit *lineEdit(QWidget *parent, const QString &formName, const QRect &place,
                    const QString &text, const QString &hint)
{
    auto *edit = placed(new QLineEdit(text, parent), formName, place, hint);
    edit->setCursorPosition(0);
    return edit;
}

QLineEdit *readOnlyBox(QWidget *parent, const QString &formName, const QRect &place,
                       const QString &text, const QString &hint)
{
    QLineEdit *edit = lineEdit(parent, formName, place, text, hint);
    edit->setReadOnly(true);
    return edit;
}

QLineEdit *upperCaseEdit(QWidget *parent, const QString &formName, const QRect &place,
                         const QString &text, const QString &hint)
{
    QLineEdit *edit = lineEdit(parent, formName, place, text.toUpper(), hint);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &typed) {
        const QString upper = typed.toUpper();
        if (upper == typed)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
    return edit;
}

QPushButton *button(QWidget *parent, const QString &formName, const QRect &place,
                    const QString &caption, const QString &hint)
{
    return placed(new QPushButton(caption, parent), formName, place, hint);
}

QCheckBox *checkBox(QWidget *parent, const QString &formName, const QRect &place,
                    const QString &caption, const QString &hint)
{
    return placed(new QCheckBox(caption, parent), formName, place, hint);
}

QScrollBar *slider(QWidget *parent, const QString &formName, const QRect &place, int minimum,
                   int maximum, int position, const QString &hint)
{
    auto *bar = placed(new QScrollBar(Qt::Horizontal, parent), formName, place, hint);
    bar->setRange(minimum, maximum);
    bar->setValue(position);
    bar->setPageStep(1);
    return bar;
}

QComboBox *dropDown(QWidget *parent, const QString &formName, const QRect &place,
                    const QStringList &items, const QString &text, const QString &hint)
{
    auto *box = placed(new QComboBox(parent), formName, place, hint);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setEditText(text);
    return box;
}

QFrame *shape(QWidget *parent, const QString &formName, const QRect &place, const QColor &fill,
              const QString &hint)
{
    auto *frame = placed(new QFrame(parent), formName, place, hint);
    frame->setFrameShape(QFrame::Box);
    setBackground(frame, fill);
    return frame;
}

void setBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(widget->backgroundRole(), colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void restrictToChildren(QWidget *panel)
{
    QRegion region;
    for (const QObject *child : panel->children()) {
        if (const auto *widget = qobject_cast<const QWidget *>(child))
            region += widget->geometry();
    }
    panel->setMask(region);
}

} // namespace spotmira::controls
