/*
 * Builds the strip of controls along the window's top edge and writes the two clocks and the slot
 * bar. The constructor makes each control once, at fixed pixel places, and leaves its pointer in a
 * public member, so code outside the class connects the buttons and fills the boxes. No signal is
 * connected here. After construction only the two show methods change what the strip displays, and
 * both work purely from the time passed in. The window's layout code later moves the controls to
 * suit the font or a narrow screen, so the coordinates here are a starting arrangement.
 */
#include "shell/top_bar.h"

#include "platform/date_time_text.h"

#include "spots/band_table.h"
#include "view/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace spotmira {

using namespace controls;

namespace {

// The promise that the bar starts again empty is kept by the arithmetic in showLocalTime, so the
// text and that formula have to change together.
const QString SlotBarHint = QStringLiteral(
    "Progress of current time versus 2 minute WSPR Tx timeslot\nWSPR transmissions start "
    "at every even minute and last about 2 minutes: the bar fills once per slot and starts "
    "again empty. It is a clock, not an error or a download.");

// Makes a label that only looks like a link: bold, coloured, with a hand cursor. QLabel has no
// clicked signal and the text holds no anchor, so a click does nothing until other code catches
// the mouse event on the returned label. The parent widget owns the label.
QLabel *link(QWidget *parent, const QString &formName, const QRect &place, const QString &text,
             const QColor &colour, const QString &hint)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(formName);
    label->setGeometry(place);
    label->setToolTip(hint);
    label->setCursor(Qt::PointingHandCursor);
    // The font is copied, changed and set back, because a widget's own font can't be edited in
    // place. Family and size stay those the label already had.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    setTextColour(label, colour);
    return label;
}

} // namespace

// The order is fixed: "MyCall" if wanted, "All", the band table's texts, then "u". With "MyCall"
// in front every other entry moves down by one, "All" going from index 0 to 1, so an entry is
// better found by its text than by a stored index.
QStringList TopBar::bandItems(bool withMyCall)
{
    QStringList items;
    if (withMyCall)
        items << QStringLiteral("MyCall");
    // "u" asks for the spots of every band the list does not name.
    items << QStringLiteral("All") << BandTable::selectorTexts() << QStringLiteral("u");
    return items;
}

// Every pointer member is assigned here and has no initializer in the header, so a control added
// to the class must also be created here before anything reads it.
TopBar::TopBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("topBar"));

    QLabel *bandCaption = label(this, QStringLiteral("Band"), {8, 5});
    bandSelector =
        dropDown(this, QStringLiteral("ComboBox1"), {8, 16, 81, 21}, bandItems(false),
                 QStringLiteral("All"), QStringLiteral("Select the desired Band to monitor"));
    // The buddy link tells accessibility tools which caption names the control, since the two are
    // otherwise separate widgets that merely stand close together. The same pairing is repeated
    // for the captioned fields below.
    bandCaption->setBuddy(bandSelector);
    useLastBox =
        checkBox(this, QStringLiteral("CheckBox16"), {37, 0, 75, 16}, QStringLiteral("Use Last"),
                 QStringLiteral("If ticked, the last set of configuration values are "
                                "used as bands are selected."));

    QLabel *lampCaption = label(this, QStringLiteral("WWW:"), {112, 5});
    // Starts white, which is neither of the two greens the tip explains. Nothing in this class
    // recolours it.
    connectivityLamp = shape(this, QStringLiteral("Shape2"), {112, 16, 25, 17}, Qt::white,
                             QStringLiteral("Light green when polling WSPRNET, dark green when "
                                            "testing WWW"));
    lampCaption->setBuddy(connectivityLamp);
    QLabel *entriesCaption = label(this, QStringLiteral("Entries"), {141, 5});
    entriesBox = lineEdit(this, QStringLiteral("Edit9"), {141, 13, 44, 21}, {},
                          QStringLiteral("Number of entries retrieved from WSPRNET"));
    entriesCaption->setBuddy(entriesBox);

    slotProgress = new QProgressBar(this);
    slotProgress->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar takes the five pixel rows 0 to 4, just above the captions that begin at y 5. A
    // taller bar would run into them.
    slotProgress->setGeometry(144, 0, 377, 5);
    // Matches the 0 to 100 that showLocalTime computes; another range would need another formula
    // there.
    slotProgress->setRange(0, 100);
    slotProgress->setValue(0);
    slotProgress->setTextVisible(false);
    slotProgress->setToolTip(SlotBarHint);

    updateNowButton =
        button(this, QStringLiteral("Button1"), {192, 9, 89, 25}, QStringLiteral("Update NOW"),
               QStringLiteral("Update directly fromWSPRNET now"));

    QLabel *nowCaption = label(this, QStringLiteral("Now (Local):"), {288, 5});
    localClock = readOnlyBox(this, QStringLiteral("Edit5"), {288, 16, 73, 21}, {},
                             QStringLiteral("Computer time (local time zone)"));
    nowCaption->setBuddy(localClock);
    // Has no caption of its own; showUtcTime adds "UTC" to the text instead.
    utcClock = readOnlyBox(this, QStringLiteral("Edit18"), {288, 36, 73, 21}, {},
                           QStringLiteral("Local time in UTC format"));
    QLabel *lastCaption = label(this, QStringLiteral("Last update:"), {368, 5});
    lastUpdateBox = readOnlyBox(this, QStringLiteral("Edit3"), {368, 16, 73, 21}, {},
                                QStringLiteral("Time that last retrieval from WSPRNET occurred"));
    lastCaption->setBuddy(lastUpdateBox);
    QLabel *nextCaption = label(this, QStringLiteral("Next update:"), {448, 5});
    nextUpdateBox =
        readOnlyBox(this, QStringLiteral("Edit4"), {448, 16, 73, 21}, {},
                    QStringLiteral("Time that next automatic update from WSPRNET will occur"));
    nextCaption->setBuddy(nextUpdateBox);

    updateLink = link(this, QStringLiteral("Label13"), {521, 5, 77, 13},
                      QStringLiteral("Update Link"), Qt::red,
                      QStringLiteral("Click on this link to download the latest version via your "
                                     "browser"));
    addressLabel = new QLabel(this);
    addressLabel->setObjectName(QStringLiteral("Label15"));
    addressLabel->setGeometry(528, 18, 100, 15);
    addressLabel->setToolTip(QStringLiteral("Your WWW V4 address"));
    // The echo service's answer is shown as it came: never as rich text.
    addressLabel->setTextFormat(Qt::PlainText);
    wsprnetLink = link(this, QStringLiteral("Label42"), {599, 5, 56, 13}, QStringLiteral("WSPRNet"),
                       Qt::blue, QStringLiteral("Open the WSPRnet site in your browser"));
    noSpotsLabel = new QLabel(QStringLiteral("NoSpots"), this);
    noSpotsLabel->setObjectName(QStringLiteral("Label44"));
    noSpotsLabel->setGeometry(632, 24, 44, 15);

    instanceBox = lineEdit(this, QStringLiteral("Edit17"), {656, 1, 30, 21}, QStringLiteral("#"),
                           QStringLiteral("This is the Instance Number (number of times the "
                                          "software has been launched concurrently)"));
    label(this, QStringLiteral("Instance"), {690, 4})->setBuddy(instanceBox);
    diagnosticBox = lineEdit(this, QStringLiteral("Edit25"), {740, 1, 108, 21});
    // With no caption to act as buddy, the field gets its accessible name directly.
    diagnosticBox->setAccessibleName(QStringLiteral("Diagnostic"));
    diagnosticBox->hide();
    QLabel *excludeCaption = label(this, QStringLiteral("Exclude:"), {680, 24});
    exclusionField = upperCaseEdit(
        this, QStringLiteral("Edit27"), {720, 20, 129, 21}, {},
        QStringLiteral("This list of prefixes or callsigns, comma  separated, are not displayed. "
                       "This list inhibits diplay on EVERY band, but not All Bands."));
    excludeCaption->setBuddy(exclusionField);
    followVisibility(exclusionField, excludeCaption);
    QLabel *mineCaption = label(this, QStringLiteral("Mine:"), {94, 39});
    spotsCountBox = lineEdit(this, QStringLiteral("Edit29"), {118, 36, 30, 21}, {},
                             QStringLiteral("How many of your own spots the spots file holds"));
    mineCaption->setBuddy(spotsCountBox);

    emailingShape = shape(this, QStringLiteral("Shape1"), {192, 38, 25, 17}, QColor(0, 255, 0));
    emailingLabel = label(this, QStringLiteral("Emailing"), {152, 39});
    emailingLabel->setObjectName(QStringLiteral("Label18"));
    // A child hidden explicitly stays hidden when its parent is shown, so the shape and its label
    // each need their own show or setVisible call to appear.
    emailingShape->hide();
    emailingLabel->hide();

    emailTestButton =
        button(this, QStringLiteral("Button5"), {224, 40, 57, 17}, QStringLiteral("Email test"));
    emailTestButton->hide();
    setupButton =
        button(this, QStringLiteral("Button9"), {368, 40, 73, 17}, QStringLiteral("Setup"),
               QStringLiteral("Use this button to set Email plus Colour values, view "
                              "Registry"));
    alertsHistoryButton =
        button(this, QStringLiteral("Button6"), {446, 40, 79, 17}, QStringLiteral("Alerts History"),
               QStringLiteral("Show the details from the WSPRAlerts file"));
    allSpotsButton =
        button(this, QStringLiteral("Button10"), {528, 40, 73, 17}, QStringLiteral("All spots"),
               QStringLiteral("Show the details from the WSPRAlerts.CSV file"));
    // Last in the row of action buttons: the form's places left of it are all taken (the
    // UTC clock lies over the row's start).
    mapButton = button(this, QStringLiteral("MapButton"), {840, 40, 65, 17}, QStringLiteral("Map"),
                       QStringLiteral("Show the spots of the current view on a map"));
    historyButton =
        button(this, QStringLiteral("HistoryButton"), {912, 40, 65, 17}, QStringLiteral("History"),
               QStringLiteral("Show the spots kept over days: when and how well a "
                              "call or a band is heard"));
    openingsButton = button(
        this, QStringLiteral("OpeningsButton"), {984, 40, 72, 17}, QStringLiteral("Openings"),
        QStringLiteral("Band openings between two regions: under way and of the last "
                       "day, on the map; replay the alert rules over the history"));
    compareButton = button(
        this, QStringLiteral("CompareButton"), {1062, 40, 72, 17}, QStringLiteral("Compare"),
        QStringLiteral("Compare two stations, antennas or receivers by the spots of the same "
                       "slots"));
    exportCsvButton =
        button(this, QStringLiteral("Button4"), {608, 39, 73, 17}, QStringLiteral("-> CSV"),
               QStringLiteral("Export currently visible spots to file "));
    mySpotsButton =
        button(this, QStringLiteral("Button15"), {688, 40, 73, 17}, QStringLiteral("My Spots"),
               QStringLiteral("Open the MySpots file in an editor"));
    // The button keeps its place in the row while hidden, so the neighbours don't move when it is
    // shown. The same holds for the summary button.
    mySpotsButton->hide();
    summaryButton =
        button(this, QStringLiteral("Button16"), {768, 40, 65, 17}, QStringLiteral("Summary"),
               QStringLiteral("Open the Spotmira Summary software"));
    summaryButton->hide();

    restrictToChildren(this);
}

// Nothing is remembered between calls: the bar's value comes from the given time alone, so a late
// or skipped tick is put right by the next one.
void TopBar::showLocalTime(const QDateTime &local)
{
    localClock->setText(DateTimeText::longTime(local.time()));
    // WSPR slots begin at even minutes: 0 at a slot's first second, 100 at its last.
    const int slotSecond = local.time().second() + (local.time().minute() % 2 == 1 ? 60 : 0);
    // Multiplying before dividing keeps the integer result from collapsing to zero. At 10:13:30
    // the minute is odd, so slotSecond is 60 + 30 = 90 and the bar shows 91 * 5 / 6 = 75. The 120
    // seconds share 101 values, so now and then the bar stands still for a second: seconds 5 and 6
    // both give 5.
    slotProgress->setValue((slotSecond + 1) * 5 / 6);
}

// Changes the clock's text only; the slot bar follows showLocalTime.
void TopBar::showUtcTime(const QDateTime &utc)
{
    utcClock->setText(DateTimeText::shortTime(utc.time()) + QStringLiteral(" UTC"));
}

} // namespace spotmira
