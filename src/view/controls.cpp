/*
 * Creates the window's controls and arranges them by font. The builders make a widget under its
 * parent, which owns it, and most give it name, place and hint through one template. placeByFont
 * then turns designed places into scaled ones, using two dynamic properties kept on the widgets
 * themselves. wrapInRows and gatherAtTop work from the places the controls have at that moment, so
 * they come after placeByFont, and another placeByFont run starts again from the designed places
 * and drops their changes. Panels that carry a mask get it renewed whenever these layout steps
 * move their children.
 */
#include "view/controls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace spotmira::controls {

namespace {

// Names of dynamic properties: label() sets the first and placeByFont reads it; placeByFont writes
// the second once and reads it on every run.
constexpr auto SizedByText = "sizedByText";
constexpr auto DesignPlace = "designPlace";
// The design font's digit width and line height in pixels.
constexpr double DesignDigitWidth = 6.0;
constexpr double DesignLineHeight = 13.0;

// Returns the widget in its own type, so a builder can go on setting it up without a cast.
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
    // Placed by its corner only: its size is its text's.
    widget->setProperty(SizedByText, true);
    return widget;
}

QLineEdit *lineEdit(QWidget *parent, const QString &formName, const QRect &place,
                    const QString &text, const QString &hint)
{
    auto *edit = placed(new QLineEdit(text, parent), formName, place, hint);
    // QLineEdit leaves the cursor after the last character; at 0, a text longer than the box shows
    // its beginning.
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

// Both connections have the box as context, so they end with it. The slider is held as a plain
// pointer and must still exist when editing finishes. The box's text is left alone here: run the
// returned function once to show the starting value.
std::function<void()> bindValueBox(QScrollBar *slider, QLineEdit *box,
                                   std::function<int(int)> shown, std::function<int(int)> position)
{
    // A box built by readOnlyBox takes typing from here on.
    box->setReadOnly(false);
    const auto showPosition = [slider, box, shown] {
        box->setText(QString::number(shown(slider->value())));
    };
    QObject::connect(slider, &QScrollBar::valueChanged, box, showPosition);
    QObject::connect(box, &QLineEdit::editingFinished, box, [slider, box, position, showPosition] {
        bool ok = false;
        const int typed = box->text().trimmed().toInt(&ok);
        // The limit applies to the position, not to the typed number: with a range of 1 to 50, a
        // number that maps to 80 moves the slider to 50 and the box then shows shown(50).
        if (ok)
            slider->setValue(std::clamp(position(typed), slider->minimum(), slider->maximum()));
        // Also when the slider did not move: a clamped or refused text shows what holds.
        showPosition();
    });
    return showPosition;
}

QRect fittedInside(const QRect &wanted, const QRect &available)
{
    // An empty area would give std::clamp an upper bound below its lower one, which is undefined,
    // so the wanted place is returned unchanged.
    if (!available.isValid())
        return wanted;
    // Size comes first because the limits of x and y depend on it.
    const int width = std::clamp(wanted.width(), 1, available.width());
    const int height = std::clamp(wanted.height(), 1, available.height());
    // QRect::right() is the last pixel inside, hence the + 1. In an area 1920 wide from 0, a
    // window 400 wide wanted at x 1800 goes to 1919 + 1 - 400 = 1520.
    const int x = std::clamp(wanted.x(), available.left(), available.right() + 1 - width);
    const int y = std::clamp(wanted.y(), available.top(), available.bottom() + 1 - height);
    return {x, y, width, height};
}

QPoint placedApart(const QPoint &wanted, const QList<QPoint> &taken, int step)
{
    QPoint place = wanted;
    // Captures `place` by reference, so every pass of the loop tests the moved corner. With step
    // 20 and corners taken at (100,100) and (120,120), a wanted (100,100) ends at (140,140): a
    // distance of exactly one step is no longer near.
    const auto near = [&place, step](const QPoint &other) {
        return std::abs(other.x() - place.x()) < step && std::abs(other.y() - place.y()) < step;
    };
    // A corner stays near for two steps at most, so this ends within 2 × taken.size() + 1.
    while (std::any_of(taken.cbegin(), taken.cend(), near))
        place += QPoint(step, step);
    return place;
}

QRect availableArea(const QScreen &screen)
{
    const qreal ratio = screen.devicePixelRatio();
    const QRect area = screen.availableGeometry();
    const auto whole = [ratio](int length) {
        // Rounds down to device pixels and then down again on the way back: at ratio 1.5 a length
        // of 1281 is 1921.5, so 1921 pixels, which gives 1280.
        return int(std::floor(std::floor(length * ratio) / ratio));
    };
    return {area.topLeft(), QSize(whole(area.width()), whole(area.height()))};
}

QLineEdit *upperCaseEdit(QWidget *parent, const QString &formName, const QRect &place,
                         const QString &text, const QString &hint)
{
    QLineEdit *edit = lineEdit(parent, formName, place, text.toUpper(), hint);
    // textEdited is sent for the user's edits only, so the setText below does not call this again.
    // A text set later by code is not converted.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &typed) {
        const QString upper = typed.toUpper();
        // Leaving early matters: setText clears the undo history and moves the cursor to the end,
        // which is also why the cursor is saved and restored below.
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
    // The range goes before the value: a new scroll bar runs from 0 to 99 and would cut a larger
    // position to 99.
    bar->setRange(minimum, maximum);
    bar->setValue(position);
    bar->setPageStep(1);
    // Reached by Tab like every other control, and moved by the arrow keys.
    bar->setFocusPolicy(Qt::StrongFocus);
    return bar;
}

QComboBox *dropDown(QWidget *parent, const QString &formName, const QRect &place,
                    const QStringList &items, const QString &text, const QString &hint)
{
    auto *box = placed(new QComboBox(parent), formName, place, hint);
    // The box accepts text outside its list, and NoInsert keeps Enter from adding that text to the
    // items.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    // Set after the items, since adding the first items to an empty box selects one and would
    // replace this text.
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
    // Plain widgets paint their background role and text fields paint Base, so both are set to
    // make this work for either kind.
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
    // The mask is a snapshot in panel coordinates that includes hidden children. It does not
    // follow them, so this has to run again after a child moves or changes size.
    QRegion region;
    for (const QObject *child : panel->children()) {
        if (const auto *widget = qobject_cast<const QWidget *>(child))
            region += widget->geometry();
    }
    panel->setMask(region);
}

namespace {

// Event filter owned by the leader and deleted with it. The follower is neither owned nor watched,
// so it has to live as long as the leader can still be shown or hidden.
class VisibilityFollower : public QObject {
public:
    VisibilityFollower(QWidget *leader, QWidget *follower) : QObject(leader), m_follower(follower)
    {
        leader->installEventFilter(this);
        // Asks whether the leader would show if its parent did; isVisible() would be false for
        // everything before the window first opens.
        follower->setVisible(leader->isVisibleTo(leader->parentWidget()));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The ToParent events report the leader's own show and hide even while its parent is
        // hidden. The event is passed on, not consumed.
        if (event->type() == QEvent::ShowToParent)
            m_follower->show();
        else if (event->type() == QEvent::HideToParent)
            m_follower->hide();
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_follower;
};

} // namespace

void followVisibility(QWidget *leader, QWidget *follower)
{
    new VisibilityFollower(leader, follower);
}

QSizeF fontScale(const QFont &font)
{
    const QFontMetricsF metrics(font);
    return {std::max(1.0, metrics.horizontalAdvance(QLatin1Char('0')) / DesignDigitWidth),
            std::max(1.0, metrics.height() / DesignLineHeight)};
}

QSize textNeed(const QWidget *widget)
{
    const QFontMetrics metrics(widget->font());
    // Frame and inner margins of a box or button around its text.
    const int margin = metrics.horizontalAdvance(QLatin1Char('0')) + 6;
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) {
        // An empty field is measured by its placeholder, so that the hint in it fits as well.
        const QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->displayText();
        return {metrics.horizontalAdvance(text) + margin, edit->sizeHint().height()};
    }
    if (const auto *push = qobject_cast<const QPushButton *>(widget))
        return {metrics.horizontalAdvance(push->text()) + 2 * margin, metrics.height() + 6};
    // A caption keeps a little room from what follows it.
    if (qobject_cast<const QLabel *>(widget))
        return widget->sizeHint() + QSize(metrics.horizontalAdvance(QLatin1Char(' ')), 0);
    if (qobject_cast<const QCheckBox *>(widget) || qobject_cast<const QComboBox *>(widget))
        return widget->sizeHint();
    // Other kinds, such as sliders and frames, have no text to fit and return an invalid size (-1,
    // -1).
    return {};
}

// Item order is the contract: the controls come first, in the order of `widgets`, then the
// anchors. Thus place(i) belongs to widgets[i], and the first anchor has index widgets.size().
MetricLayout placeByFont(const QList<QWidget *> &panels, const QList<QPoint> &anchors)
{
    QList<QWidget *> widgets;
    QList<MetricItem> items;
    QSizeF scale(1, 1);
    for (QWidget *panel : panels) {
        // The panels share one arrangement, so the largest scale in each direction applies to them
        // all.
        scale = scale.expandedTo(fontScale(panel->font()));
        for (QObject *child : panel->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            if (!widget || widget->isWindow())
                continue;
            // Applies style and font before the text is measured; otherwise the need could come
            // from the wrong font.
            widget->ensurePolished();
            // Stored on the first run only. Reading the geometry anew would scale a scaled place:
            // x 100 at 1.5 becomes 150, and a second run would start from 150. A place changed by
            // hand after that is ignored.
            if (!widget->property(DesignPlace).isValid())
                widget->setProperty(DesignPlace, widget->geometry());
            widgets << widget;
            items << MetricItem{widget->property(DesignPlace).toRect(), textNeed(widget),
                                widget->property(SizedByText).toBool()};
        }
    }
    for (const QPoint &anchor : anchors)
        items << MetricItem{QRect(anchor, QSize(1, 1)), {}, false};
    MetricLayout layout(items, scale.width(), scale.height());
    for (qsizetype i = 0; i < widgets.size(); ++i)
        widgets[i]->setGeometry(layout.place(i));
    // A frame's worth of room right of and below the last control.
    const QSize margin = layout.size({4, 4});
    for (QWidget *panel : panels) {
        const QPoint end = layout.extent();
        panel->resize(end.x() + margin.width(), end.y() + margin.height());
        if (!panel->mask().isEmpty())
            restrictToChildren(panel);
    }
    return layout;
}

namespace {

// Direct children only, hidden ones included. Windows are left out because their geometry is in
// screen coordinates, not the panel's.
QList<QWidget *> childControls(QWidget *panel)
{
    QList<QWidget *> widgets;
    for (QObject *child : panel->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isWindow())
            widgets << widget;
    }
    return widgets;
}

// The panel's size after its controls moved: a frame's worth of room right of and below
// them, and the mask (if any) following them.
QSize fitPanelToChildren(QWidget *panel, const QSize &margin)
{
    // Starts null, which a union ignores. A rightmost control at x 10, 50 wide, has right() 59, so
    // a margin of 4 gives a panel 64 wide.
    QRect bounds;
    for (const QWidget *widget : childControls(panel))
        bounds |= widget->geometry();
    panel->resize(bounds.right() + 1 + margin.width(), bounds.bottom() + 1 + margin.height());
    if (!panel->mask().isEmpty())
        restrictToChildren(panel);
    return panel->size();
}

} // namespace

// Expects the controls in their unwrapped row. On a panel already wrapped, controls lying below
// one another overlap horizontally and would merge into one group.
QSize wrapInRows(QWidget *panel, int width, const QList<QWidget *> &spanning)
{
    QList<QWidget *> widgets = childControls(panel);
    widgets.removeIf([&spanning](QWidget *widget) { return spanning.contains(widget); });
    if (widgets.isEmpty())
        return panel->size();
    // The grouping below compares a control with the last group only, which is enough just because
    // they come in order of their left edge.
    std::sort(widgets.begin(), widgets.end(),
              [](const QWidget *a, const QWidget *b) { return a->x() < b->x(); });
    // Hidden controls count as well: they keep their room for when they show.
    struct Group {
        int left;
        int right;
        QList<QWidget *> members;
    };
    QList<Group> groups;
    int bottom = 0;
    for (QWidget *widget : std::as_const(widgets)) {
        const QRect place = widget->geometry();
        bottom = std::max(bottom, place.bottom() + 1);
        // Spans 0–49, 40–90 and 100–130 form two groups, 0–90 and 100–130. The maximum below keeps
        // a group's right edge when a narrower control lies within it.
        if (groups.isEmpty() || place.left() > groups.last().right)
            groups.append({place.left(), place.right(), {}});
        groups.last().right = std::max(groups.last().right, place.right());
        groups.last().members << widget;
    }
    const int gap = QFontMetrics(panel->font()).height() / 3;
    const int rowPitch = bottom + gap;
    int row = 0;
    int shift = 0;
    int firstRowRight = 0;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const Group &group = groups.at(i);
        // A group that would end past the width starts the next row.
        if (i > 0 && group.right + 1 + shift > width) {
            ++row;
            // The shift stays for the groups that follow. With width 300 and a first group at 10,
            // a group at 320–419 gets shift -310 and lands at 10; the next, at 430–499, ends at
            // 190 and stays in that row. The first group never wraps, and a group wider than the
            // width overruns its row.
            shift = groups.first().left - group.left;
        }
        if (row == 0)
            firstRowRight = group.right + 1;
        for (QWidget *widget : group.members)
            widget->move(widget->x() + shift, widget->y() + row * rowPitch);
    }
    for (QWidget *widget : spanning) {
        // Skips controls of other panels. The bar is only ever shortened, so a wider row later
        // needs placeByFont to restore its width first.
        if (widget->parentWidget() == panel)
            widget->resize(std::clamp(firstRowRight - widget->x(), 0, widget->width()),
                           widget->height());
    }
    return fitPanelToChildren(panel, {gap, gap});
}

QSize gatherAtTop(QWidget *panel, int margin)
{
    const QList<QWidget *> widgets = childControls(panel);
    if (widgets.isEmpty())
        return panel->size();
    int top = widgets.first()->y();
    for (const QWidget *widget : widgets)
        top = std::min(top, widget->y());
    // All move by the same amount, so their arrangement holds: y 30 and 50 with margin 4 become 4
    // and 24.
    for (QWidget *widget : widgets)
        widget->move(widget->x(), widget->y() - top + margin);
    return fitPanelToChildren(panel, {margin, margin});
}

// Fills only empty names and descriptions, so those set elsewhere stay. Run it once the controls,
// buddies and hints are in place; a caption changed afterwards does not update a name already
// given.
void nameForAccessibility(QWidget *root)
{
    QHash<QWidget *, QString> captions;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->buddy())
            captions.insert(label->buddy(), label->text().remove(QLatin1Char('&')));
    }
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (widget->isWindow())
            continue;
        QString name = captions.value(widget);
        if (name.isEmpty()) {
            if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
                name = button->text().remove(QLatin1Char('&'));
        }
        // A label without a name is left out here, so its hint does not stand in for its text.
        if (name.isEmpty() && !qobject_cast<const QLabel *>(widget))
            name = widget->toolTip();
        if (!name.isEmpty() && widget->accessibleName().isEmpty())
            widget->setAccessibleName(name.trimmed());
        if (!widget->toolTip().isEmpty() && widget->accessibleDescription().isEmpty())
            widget->setAccessibleDescription(widget->toolTip());
    }
    // An editable box is read through its text field, which holds the focus, and on Linux a
    // box itself is named by its value: the field carries the box's name.
    for (QComboBox *box : root->findChildren<QComboBox *>()) {
        // Null for a box that is not editable. This loop follows the one above because it copies
        // the names given there.
        QLineEdit *field = box->lineEdit();
        if (!field || !field->accessibleName().isEmpty())
            continue;
        field->setAccessibleName(box->accessibleName());
        field->setAccessibleDescription(box->accessibleDescription());
    }
}

} // namespace spotmira::controls
