/*
 * Checks the main window off-line: its controls as built, start-up with and without options, the
 * call sign, the alert log, the arrangement at several sizes and fonts, and damaged input. Most
 * tests put files or settings in place, start a window, and read its controls by object name;
 * several then compare the files it leaves behind, byte for byte. Whatever the window is to read
 * must exist before it starts. File names are relative, so they depend on the fresh working folder
 * entered before each test. The clock is fixed, so the ages of alerts and spots are the same in
 * every run.
 */
#include "shell/main_window.h"
#include "support/window_test.h"
#include "view/cell_style.h"
#include "view/grid_layout.h"
#include "view/spot_grid.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// One expected control. A null text or hint means that it is not compared here, while "" demands
// that it be empty. The visible flag is relative to the control's parent, so a control in a closed
// panel can still be true.
struct Control {
    const char *formName;
    const char *text;
    const char *hint;
    bool visible;
};

// The controls as the window is built, before start-up changes anything.
const Control Inventory[] = {
    {"ComboBox1", "All", "Select the desired Band to monitor", true},
    {"CheckBox16", "Use Last",
     "If ticked, the last set of configuration values are used as bands are selected.", true},
    {"Shape2", nullptr, "Light green when polling WSPRNET, dark green when testing WWW", true},
    {"Edit9", "", "Number of entries retrieved from WSPRNET", true},
    {"ProgressBar1", nullptr,
     "Progress of current time versus 2 minute WSPR Tx timeslot\nWSPR transmissions start at "
     "every even minute and last about 2 minutes: the bar fills once per slot and starts again "
     "empty. It is a clock, not an error or a download.",
     true},
    {"Button1", "Update NOW", "Update directly fromWSPRNET now", true},
    {"Edit5", "", "Computer time (local time zone)", true},
    {"Edit18", "", "Local time in UTC format", true},
    {"Edit3", "", "Time that last retrieval from WSPRNET occurred", true},
    {"Edit4", "", "Time that next automatic update from WSPRNET will occur", true},
    {"Label13", "Update Link", "Click on this link to download the latest version via your browser",
     true},
    {"Label15", "", "Your WWW V4 address", true},
    {"Label42", "WSPRNet", nullptr, true},
    {"Label44", "NoSpots", "", true},
    {"Edit17", "#",
     "This is the Instance Number (number of times the software has been launched "
     "concurrently)",
     true},
    {"Edit25", "", "", false},
    {"Edit27", "",
     "This list of prefixes or callsigns, comma  separated, are not displayed. This list "
     "inhibits diplay on EVERY band, but not All Bands.",
     true},
    {"Edit29", "", "How many of your own spots the spots file holds", true},
    {"Shape1", nullptr, "", false},
    {"Label18", "Emailing", "", false},
    {"Button5", "Email test", "", false},
    {"Button9", "Setup", "Use this button to set Email plus Colour values, view Registry", true},
    {"Button6", "Alerts History", "Show the details from the WSPRAlerts file", true},
    {"Button10", "All spots", "Show the details from the WSPRAlerts.CSV file", true},
    {"Button4", "-> CSV", "Export currently visible spots to file ", true},
    {"Button15", "My Spots", "Open the MySpots file in an editor", false},
    {"Button16", "Summary", "Open the Spotmira Summary software", false},
    {"Edit1", "VK*",
     "Spotted field filter (eg VK for Australia) but can have multiple prefixes (up to 6) "
     "separated by commas {no spaces} eg VK,ZL,FK",
     true},
    {"Button2", "Clear", "Clears the Spotted field value", true},
    {"ComboBox3", "AND",
     "Select whether one or both Spotter and Spotted filters are concurrently active", true},
    {"Edit2", "VK*", "Spotter field filter (eg VK for Australia", true},
    {"Button3", "Clear", "Clears the Spotter field value", true},
    {"Edit7", "5", "Update interval in minutes (1 to 120)", true},
    {"Edit8", "10", "The Min distance in km for VHF Distance Mode (0 to 5000)", false},
    {"Edit13", "0", "The Max distance in km for VHF Distance Mode (0 to 5000)", false},
    {"Edit14", "", "The first spot time value (UTC)", false},
    {"Edit15", "", "The last spot time value (UTC)", false},
    {"Edit20", "Edit20", "The Far Alert distance in km (2000 to 20000)", true},
    {"CheckBox6", "Time",
     "The elapsed time from now to the last spot to be displayed is defined when  this is "
     "ticked",
     true},
    {"Edit12", "", "The elapsed time value in minutes (2 to 120)", true},
    {"Edit16", "", "Rows in the all-bands table", true},
    {"CheckBox7", "Entries",
     "The number of entries listed is limited to the value at RHS when this is ticked", true},
    {"Edit11", "", "The number of entries to list (5 to 1000)", true},
    {"CheckBox4", "SNR alert",
     "Use SNR Alert mode - displays signals above the threshold in a different colour", true},
    {"Edit10", "dBm", "The SNR threshold setting in dB (-30 to 30)", false},
    {"CheckBox9", "VHF Dist Mode", "Use Min/Max distances and Sig levels to generate alerts", true},
    {"CheckBox1", "Sort by KM",
     "Retrieve from WSPRNET in distance order (note does not change existing data display)", true},
    {"CheckBox3", "Historical", "Retrieve 5000 entries from WSPRNET for historical research", true},
    {"CheckBox2", "Hide TX/Mi", "Hide TxPwr and Miles columns", true},
    {"CheckBox5", "Alerts", "Create alerts when in distance mode and parameters are met", true},
    {"CheckBox17", "Far", "Add the option of generating Far Distance alerts once Alerts is set on",
     true},
    {"FarAllBandsBox", "Far on all bands",
     "Record Far Distance alerts on every band, not only on 6, 4, 2 and 432", true},
    {"CheckBox8", "Alert Tones", "Sound an alert on the PC with 3 sequential tones", false},
    // The grid's hint is followed by its colour legend (checked below).
    {"XStringGrid1", nullptr, nullptr, true},
    {"Memo2", nullptr, "", false},
    {"Panel1", nullptr, "", false},
    {"Panel2", nullptr, "Find Feature. Enter your search term and press Find.", false},
    {"Edit28", "", "Enter callsign or prefix to find..", true},
    {"Button17", "Find", "Find matching info", true},
    {"Button18", "Next", "Look for another match..", true},
    {"Button19", "Close", "Close the Find function.", true},
    {"Edit21", "Your email", "Your personal email address to send alerts to", true},
    {"Edit22", "", "SMTP mail server setting", true},
    {"Edit26", "", "The username at the SMTP server", true},
    {"Edit23", "password", "The account password for the SMTP server", true},
    {"CheckBox10", "Show", "Show password - does not work with protected passwords", true},
    {"ComboBox2", "587", "The port of the SMTP mail server", true},
    {"Button8", "Default TLS",
     "Use the inbuilt values for TLS (can only be used for 100 alerts before an annoying "
     "message  appears asking you to configure for your own SMTP service appears.)",
     true},
    {"Button12", "Default SSL", "", true},
    {"Button13", "Gmail", "", true},
    {"Button14", "Custom", "", false},
    {"Button7", "Save/Close", "Save the configuration settings and close the setup display screen",
     true},
    {"ComboBox4", "Black", "", true},
    {"ComboBox5", "Red", "", true},
    {"ComboBox6", "Blue", "", true},
    {"ComboBox7", "Green", "", true},
    {"ComboBox8", "Lime", "", true},
    {"ComboBox9", "CustomLtBlue", "", true},
    {"ComboBox10", "CustomLtYellow", "", true},
    {"ComboBox11", "CustomLtRed", "", true},
    {"CheckBox11", "Bold", "", true},
    {"CheckBox15", "Bold", "", true},
    {"Edit24", "Test Text Colour",
     "This shows the colour combinations as per the last font colour and background settings",
     true},
    {"Edit19", "", "This is the multiplier scale for distance adjustments. (5 to 100)", true},
    {"Button11", "Show Registry",
     "Provides an overview of most of the values stored in the Windows Registry.", true},
    {"Memo1", nullptr, "The Registry values appear  in this scrollable window", true},
    {"Label38", "", "", true},
    {"Label22", "", "", true},
};

// One expected scroll bar. Unlike in Control, each field is compared in every row; there is no
// null that skips the hint.
struct Slider {
    const char *formName;
    int minimum, maximum, position;
    const char *hint;
    bool visible;
};

// The numbers are the bar's own range, which need not be the unit of the value it sets: ScrollBar3
// runs from 0 to 60, while the hint of Edit10 gives the threshold as -30 to 30.
const Slider Sliders[] = {
    {"ScrollBar1", 1, 120, 5, "Adjust update interval in one minute steps", true},
    {"ScrollBar2", 0, 100, 1, "The Min distance setting for VHF Distance Mode", false},
    {"ScrollBar6", 0, 100, 0, "The Max distance setting for VHF Distance Mode", false},
    {"ScrollBar9", 0, 360, 0, "The Far Alert distance setting", true},
    {"ScrollBar5", 2, 120, 5, "The elapsed time setting in minutes", true},
    {"ScrollBar4", 5, 1000, 5,
     "Number of entries to list in the grid table - note that this sets the Maximum and not "
     "the Minimum lines",
     true},
    {"ScrollBar3", 0, 60, 30, "The SNR threshold setting", false},
    {"ScrollBar7", 4, 20, 4, "Alert Tone Freq 400-2000Hz", false},
    {"ScrollBar8", 5, 100, 50,
     "Control to change the min/max distances used for filtering spots. This is a "
     "'multiplier' value.",
     true},
};

// Gets the text a user sees by trying the widget classes in turn. Another kind of widget, or a
// null pointer, gives an empty string, so a missing control looks like an empty one unless the
// caller checks the pointer.
QString textOf(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *box = qobject_cast<const QComboBox *>(widget))
        return box->currentText();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    return {};
}

// The bytes come back untranslated, so comparisons see the real line ends. A missing file and an
// empty one both give an empty array.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file's contents. The file is closed when the function returns, so a window started
// next reads all of it. A failing QVERIFY leaves only this function: the failure is recorded, but
// the calling test runs on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// QObject has to be the first base class, as Qt's meta-object compiler requires. Qt Test uses one
// object for all the slots, so members last from test to test, and init() runs before each of
// them, data rows included.
class TestMainWindow : public QObject, public WindowTest {
    Q_OBJECT
public:
    // Off-line: no request leaves these tests.
    TestMainWindow()
        : WindowTest({.now = QDateTime(QDate(2026, 12, 15), QTime(10, 0, 30), Qt::UTC),
                      .testRunsTicks = false})
    {
    }

private:
    // Whether the control shows, or would show with its panel.
    static bool visible(const MainWindow &window, const char *formName)
    {
        // Asking relative to the parent leaves out whether the panel or the window itself is
        // shown. A name that finds no control counts as not visible.
        const QWidget *widget = control(window, formName);
        return widget && widget->isVisibleTo(widget->parentWidget());
    }

    std::unique_ptr<MainWindow> started(const QStringList &options) { return start(options); }

private slots:
    // A fresh working folder for each test.
    void init() { QVERIFY(enterFreshFolder(m_dir)); }

    // Builds the window directly instead of through started(), so that none of the start-up steps
    // has changed the controls. That is why texts such as "VK*" and "Edit20" are expected here.
    void inventoryAsBuilt()
    {
        MainWindow window({QStringLiteral("Spotmira")}, services());
        for (const Control &expected : Inventory) {
            const QWidget *widget = control(window, expected.formName);
            QVERIFY2(widget, expected.formName);
            // Rows without a text, such as the scales and shapes, are only checked for existence,
            // hint and visibility.
            if (expected.text)
                QCOMPARE(textOf(widget), QLatin1String(expected.text));
            if (expected.hint)
                QCOMPARE(widget->toolTip(), QLatin1String(expected.hint));
            // Panel contents count as visible when their panel is shown.
            QVERIFY2(widget->isVisibleTo(widget->parentWidget()) == expected.visible,
                     expected.formName);
        }
        for (const Slider &expected : Sliders) {
            const auto *bar = control<QScrollBar>(window, expected.formName);
            QVERIFY2(bar, expected.formName);
            QCOMPARE(bar->minimum(), expected.minimum);
            QCOMPARE(bar->maximum(), expected.maximum);
            QCOMPARE(bar->value(), expected.position);
            QCOMPARE(bar->toolTip(), QLatin1String(expected.hint));
            QVERIFY2(bar->isVisibleTo(bar->parentWidget()) == expected.visible, expected.formName);
        }
        // The legend is made from a default ColourScheme, so this also holds the window to the
        // default colours when it is built. A change to the legend's wording needs no change here.
        QCOMPARE(control(window, "XStringGrid1")->toolTip(),
                 QStringLiteral("The results as filtered locally but sourced from WSPRNET appear "
                                "here\n\n") +
                     colourLegend(ColourScheme()));
        // The count together with the first, third and last entries notices an entry added, lost
        // or moved. "MyCall" is not among them: it joins the list only with a call sign.
        const auto *bands = control<QComboBox>(window, "ComboBox1");
        QCOMPARE(bands->count(), 20);
        QCOMPARE(bands->itemText(0), QStringLiteral("All"));
        QCOMPARE(bands->itemText(2), QStringLiteral("630"));
        QCOMPARE(bands->itemText(19), QStringLiteral("u"));
        QCOMPARE(control<QComboBox>(window, "ComboBox4")->count(), 26);
        // Checks one entry by its place: a colour added before "Lime" would move it from index 7
        // and fail here.
        QCOMPARE(control<QComboBox>(window, "ComboBox9")->itemText(7), QStringLiteral("Lime"));
        QCOMPARE(control<QComboBox>(window, "ComboBox11")->count(), 23);
        // Only the start of the title is compared, so a new version number does not break the
        // test.
        QVERIFY(window.windowTitle().startsWith(QStringLiteral("Spotmira for Linux V")));
    }

    void startUpWithoutOptions()
    {
        auto window = started({});
        QVERIFY(window);
        // Start-up has put the number behind the bare "#" of the built window, giving "#1".
        QCOMPARE(textOf(control(*window, "Edit17")),
                 QStringLiteral("#%1").arg(window->context().instance));
        // Other tests rely on this being 1, since they write names that end in it, such as
        // WSPR_Alerts1.txt and WSPRMyCall1.
        QCOMPARE(window->context().instance, 1);
        // These appear only when an option or a call sign asks for them; startUpWithOptions
        // expects the same five to be visible.
        for (const char *hidden : {"Button5", "Button14", "Button15", "Button16", "Edit25"})
            QVERIFY2(!visible(*window, hidden), hidden);
        QCOMPARE(control<QComboBox>(*window, "ComboBox1")->findText(QStringLiteral("MyCall")), -1);
        // The editor used when no option names one, or when the option's value is unusable, as
        // badInputDoesNotStopStartUp shows.
        QCOMPARE(window->textEditor(), QStringLiteral("xdg-open"));
        // "All": the all-bands layout with its controls.
        QCOMPARE(control<QTableView>(*window, "XStringGrid1")->model()->columnCount(), 18);
        // All four are the opposite of their rows in Inventory, so these checks pass only if
        // start-up has really applied the all-bands layout.
        QVERIFY(visible(*window, "Edit14"));
        QVERIFY(!visible(*window, "CheckBox6"));
        QVERIFY(!visible(*window, "Edit27"));
        QVERIFY(!visible(*window, "CheckBox9"));
        // Closing a window that has no call sign and no alerts must leave nothing behind, not even
        // an empty spots file or log.
        window->close();
        QVERIFY(QDir().entryList(QDir::Files).isEmpty());
    }

    void startUpWithOptions()
    {
        // Stands for the summary program in the working folder, with the execute permission set.
        // Button16 also needs a call sign, as summaryNeedsACallSign shows.
        writeBytes(QStringLiteral("Spotmira_summary"), "#!/bin/sh\n");
        QFile::setPermissions(QStringLiteral("Spotmira_summary"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Three line ends are mixed on purpose: "\n", "\r" and "\r\n". The third line is the first
        // in lower case, so the file holds two different spots once case is evened out.
        writeBytes(QStringLiteral("Q1ABC-spots.txt"),
                   "2026-12-15 10:02,Q1ABC,14.0971,-12,Q2XYZ,CD34,1234,\n"
                   "2026-12-14 09:00,Q1ABC,7.0401,-3,Q3AAA,EF56,99,\r"
                   "2026-12-15 10:02,q1abc,14.0971,-12,q2xyz,cd34,1234,\r\n");

        auto window = started({QStringLiteral("/mycall=q1abc"), QStringLiteral("/emailtest"),
                               QStringLiteral("/custom"), QStringLiteral("/diagcol"),
                               QStringLiteral("/20"), QStringLiteral("/texteditor=\"gedit\"")});
        QVERIFY(window);
        // The option was given in lower case; the call in effect is in capitals, while quotes
        // around the editor's name are taken off.
        QCOMPARE(window->callSign(), QStringLiteral("Q1ABC"));
        QCOMPARE(window->textEditor(), QStringLiteral("gedit"));
        for (const char *shown : {"Button5", "Button14", "Button15", "Button16", "Edit25"})
            QVERIFY2(visible(*window, shown), shown);
        // "MyCall" takes the first place and moves the bands down by one, so the current band is
        // compared by text and not by index.
        const auto *bands = control<QComboBox>(*window, "ComboBox1");
        QCOMPARE(bands->itemText(0), QStringLiteral("MyCall"));
        QCOMPARE(bands->currentText(), QStringLiteral("20"));
        // Three lines were stored, but the one in lower case repeats the first, which leaves two.
        QCOMPARE(textOf(control(*window, "Edit29")), QStringLiteral("2"));
        // The band option changes the layout but not the VHF controls.
        const auto *grid = control<QTableView>(*window, "XStringGrid1");
        // One band has 14 columns against 18 for all bands. Checking the second and the last
        // heading as well shows that the right set was chosen and not merely the right number.
        QCOMPARE(grid->model()->columnCount(), 14);
        QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("Reported"));
        QCOMPARE(grid->model()->index(0, 13).data().toString(), QStringLiteral("Source"));
        // The expected width is worked out by columnPixels for this very grid, so no pixel count
        // is fixed in the test.
        QCOMPARE(grid->columnWidth(12),
                 columnPixels(*control<SpotGrid>(*window, "XStringGrid1"), 100, {}));
        QVERIFY(visible(*window, "CheckBox6"));

        window->close();
        // The rewritten file has one line for each spot, the earlier day first, in capitals and
        // with "\r\n" throughout, whatever line ends were read.
        QCOMPARE(readBytes(QStringLiteral("Q1ABC-spots.txt")),
                 QByteArray("2026-12-14 09:00,Q1ABC,7.0401,-3,Q3AAA,EF56,99,\r\n"
                            "2026-12-15 10:02,Q1ABC,14.0971,-12,Q2XYZ,CD34,1234,\r\n"));
    }

    // "My call" of the setup panel, kept per instance, serves when the command line names
    // no call; "/mycall=" wins.
    void callSignFromSetup_data()
    {
        // The stored text and the call in effect are separate columns because they can differ: the
        // setup field must show the first, while the rest of the window works with the second.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("call");
        // "q1abc" stays in lower case in the setup field but takes effect as "Q1ABC".
        QTest::newRow("stored only") << QStringList() << "q1abc"
                                     << "Q1ABC";
        // The option decides for this run only: the setup field still shows the stored "Q1ABC"
        // while the window works for "Q2XYZ".
        QTest::newRow("command line wins")
            << QStringList{QStringLiteral("/mycall=q2xyz")} << "Q1ABC"
            << "Q2XYZ";
        QTest::newRow("neither") << QStringList() << ""
                                 << "";
    }

    void callSignFromSetup()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, stored);
        QFETCH(QString, call);
        writeBytes(QStringLiteral("Spotmira_summary"), "#!/bin/sh\n");
        QFile::setPermissions(QStringLiteral("Spotmira_summary"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Only Q1ABC has a spots file, so the count in Edit29 tells which call's file was read.
        writeBytes(QStringLiteral("Q1ABC-spots.txt"),
                   "2026-12-15 10:02,Q1ABC,14.0971,-12,Q2XYZ,CD34,1234,\r\n"
                   "2026-12-14 09:00,Q1ABC,7.0401,-3,Q3AAA,EF56,99,\r\n");
        {
            // The settings object lives in a block of its own: its destructor writes the values
            // out before the window is started and reads them.
            QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
            store.setValue(QStringLiteral("WSPRRunCount1"), QStringLiteral("3"));
            store.setValue(QStringLiteral("WSPRMyCall1"), stored);
            // The stored band is the call's own listing.
            if (!call.isEmpty())
                store.setValue(QStringLiteral("WSPRBand1"), QStringLiteral("MyCall"));
        }
        auto window = started(options);
        QVERIFY(window);
        QCOMPARE(window->callSign(), call);
        QCOMPARE(control<QLineEdit>(*window, "EditMyCall")->text(), stored);
        // The beacon watch has to follow the same choice of call as the window itself.
        QCOMPARE(window->beaconWatch().callSign(), call);
        const bool has = !call.isEmpty();
        QCOMPARE(visible(*window, "Button15"), has);
        QCOMPARE(visible(*window, "Button16"), has);
        // Without a call sign there is no spots object at all, so code that uses mySpots() has to
        // expect null.
        QCOMPARE(window->mySpots() != nullptr, has);
        const auto *bands = control<QComboBox>(*window, "ComboBox1");
        QCOMPARE(bands->itemText(0) == QLatin1String("MyCall"), has);
        if (has)
            QCOMPARE(bands->currentText(), QStringLiteral("MyCall"));
        // Three results are told apart: "2" when Q1ABC's file is read, "0" for Q2XYZ, whose file
        // does not exist, and an empty box when there is no call to count for.
        QCOMPARE(textOf(control(*window, "Edit29")), call == QLatin1String("Q1ABC")
                                                         ? QStringLiteral("2")
                                                     : has ? QStringLiteral("0")
                                                           : QString());
    }

    // Typed into Setup by a user who started the program from the menu: in effect at
    // Save/Close, and kept for the next start.
    void callSignTypedInSetup()
    {
        // The file is there before the call is typed, so taking on the call at Save/Close has to
        // load it; the count of 2 further down proves that it did.
        writeBytes(QStringLiteral("Q1ABC-spots.txt"),
                   "2026-12-15 10:02,Q1ABC,14.0971,-12,Q2XYZ,CD34,1234,\r\n"
                   "2026-12-14 09:00,Q1ABC,7.0401,-3,Q3AAA,EF56,99,\r\n");
        {
            // The block ends the first window's life before the second start, which therefore gets
            // the call only from what was stored.
            auto window = started({});
            QVERIFY(window);
            QCOMPARE(window->callSign(), QString());
            control<QPushButton>(*window, "Button9")->click();
            auto *field = control<QLineEdit>(*window, "EditMyCall");
            QVERIFY(field && field->isVisible());
            // The field drops the slash and the space as they are typed, so "q1a/bc " becomes
            // "q1abc". It leaves the case alone; the capitals come with Save/Close.
            QTest::keyClicks(field, QStringLiteral("q1a/bc "));
            QCOMPARE(field->text(), QStringLiteral("q1abc"));
            control<QPushButton>(*window, "Button7")->click();
            QCOMPARE(window->callSign(), QStringLiteral("Q1ABC"));
            QVERIFY(visible(*window, "Button15"));
            QCOMPARE(control<QComboBox>(*window, "ComboBox1")->itemText(0),
                     QStringLiteral("MyCall"));
            QCOMPARE(window->beaconWatch().callSign(), QStringLiteral("Q1ABC"));
            QCOMPARE(textOf(control(*window, "Edit29")), QStringLiteral("2"));

            // Emptied: the call's features go.
            control<QPushButton>(*window, "Button9")->click();
            field->clear();
            control<QPushButton>(*window, "Button7")->click();
            QCOMPARE(window->callSign(), QString());
            QVERIFY(!visible(*window, "Button15"));
            QVERIFY(control<QComboBox>(*window, "ComboBox1")->itemText(0) != "MyCall");
            // Taking the call away also drops the spots object, so a pointer from mySpots() must
            // not be kept across Save/Close.
            QVERIFY(window->mySpots() == nullptr);

            // The same field pointer serves again, as the setup panel is hidden and shown rather
            // than built anew. The call is typed once more so that closing has something to keep.
            control<QPushButton>(*window, "Button9")->click();
            QTest::keyClicks(field, QStringLiteral("Q1ABC"));
            control<QPushButton>(*window, "Button7")->click();
            window->close();
        }
        // No option is passed, so the call can come only from the setup of the window before.
        auto window = started({});
        QVERIFY(window);
        QCOMPARE(window->callSign(), QStringLiteral("Q1ABC"));
        // The spots file was written back whole, not lost in the switches.
        QCOMPARE(textOf(control(*window, "Edit29")), QStringLiteral("2"));
    }

    void summaryNeedsACallSign()
    {
        writeBytes(QStringLiteral("Spotmira_summary"), "#!/bin/sh\n");
        QFile::setPermissions(QStringLiteral("Spotmira_summary"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The summary program is present and an option is given, but no call sign, so the missing
        // call is the only thing left to hide the button.
        auto window = started({QStringLiteral("/log")});
        QVERIFY(window);
        QVERIFY(!visible(*window, "Button16"));
    }

    void installationProblemsAreLogged()
    {
        // The configuration lies outside the working folder, so its full path has to appear in the
        // log.
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("spotmira.ini"));
        // The quotation mark on the second line is never closed, which is the problem that has to
        // be reported with its line number.
        writeBytes(ini, "RelayHost=mail.example.net\nRelayPassword=\"ab,cd\n");
        // Has to come before the file is read, because that is when the warning is given. Qt Test
        // also fails the test if the expected message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("line 2: ")));
        const InstallationConfig config = InstallationConfig::read(ini);
        // The problem was found before there was a window to log it, so it travels in the
        // configuration object and is written once start-up has the log.
        auto window = start({QStringLiteral("/log")}, config);
        QVERIFY(window);
        // The path is turned into the local 8-bit encoding, because the log is compared as raw
        // bytes.
        QVERIFY(readBytes(QStringLiteral("WSPRLog1.txt"))
                    .contains(QStringLiteral(" 1: Installation configuration %1: line 2: ")
                                  .arg(ini)
                                  .toLocal8Bit()));
    }

    void trimAlertsAtStartUp()
    {
        // Seen from 15 December, the entries of the 5th and the 7th are too old and go; those of
        // the 12th and the 14th stay. They are written out of order so that the sorting shows too.
        writeBytes(QStringLiteral("WSPR_Alerts1.txt"), "2026-12-14 10:00,Q1AAA,50.294,\r\n"
                                                       "2026-12-05 10:00,Q1BBB,50.294,\r\n"
                                                       "not a time,kept,\r\n"
                                                       "2026-12-07 10:00,Q1CCC,50.294,\r\n"
                                                       "2026-12-12 10:00,Q1DDD,50.294,\r\n");
        auto window = started({QStringLiteral("/trimalerts")});
        QVERIFY(window);
        // The two recent alerts and the line without a time make three: a line whose age cannot be
        // told is kept rather than dropped.
        QCOMPARE(window->alerts().count(), 3);
        // Read while the window is still open, so the trimming is saved at start-up and not left
        // until closing. The entries are now in order of time, with the odd line last.
        QCOMPARE(readBytes(QStringLiteral("WSPR_Alerts1.txt")),
                 QByteArray("2026-12-12 10:00,Q1DDD,50.294,\r\n"
                            "2026-12-14 10:00,Q1AAA,50.294,\r\n"
                            "not a time,kept,\r\n"));
    }

    void alertLogUntouchedWithoutTrim()
    {
        // Both alerts are old enough to be trimmed, they are out of order and they end in a bare
        // "\n". Trimming, sorting or rewriting the file would each change its bytes.
        const QByteArray stored = "2026-12-05 10:00,Q1BBB,50.294,\n2026-12-01 10:00,Q1AAA,x,\n";
        writeBytes(QStringLiteral("WSPR_Alerts1.txt"), stored);
        auto window = started({});
        QVERIFY(window);
        // Shows that the log really was read, so the unchanged file is not simply one that was
        // never opened.
        QCOMPARE(window->alerts().count(), 2);
        window->close();
        QCOMPARE(readBytes(QStringLiteral("WSPR_Alerts1.txt")), stored);
    }

    void gridFollowsTheWindowSize()
    {
        auto window = started({});
        QVERIFY(window);
        // The form's arrangement at its smallest: the form's smallest size, unless the
        // controls need more in the font in use; the grid at least as large as the form's at
        // that size.
        window->resize(QSize(430, 450).expandedTo(window->sizeHint()));
        QVERIFY(window->width() >= 430 && window->height() >= 450);
        const auto *grid = control<QTableView>(*window, "XStringGrid1");
        // Polled, because the layout may need a turn of the event loop before the grid has its
        // final size.
        QTRY_VERIFY(grid->width() >= 290 && grid->height() >= 350);
        const QPoint corner = grid->pos();
        // Right of the filters and under the top bar.
        for (const char *panel : {"filterColumn", "topBar"}) {
            // Only direct children are taken, since a deeper widget's geometry is relative to a
            // parent inside the panel. The comparison needs the panels to start at the origin of
            // the grid's parent, as the children's places are relative to their panel.
            for (const QWidget *child :
                 control(*window, panel)
                     ->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (!child->isVisibleTo(window.get()))
                    continue;
                // A control in the top bar must end above the grid's upper edge, and one in the
                // filter column to the left of its left edge.
                const bool clear = qstrcmp(panel, "topBar") == 0
                                       ? child->geometry().bottom() < corner.y()
                                       : child->geometry().right() < corner.x();
                QVERIFY2(clear, qPrintable(child->objectName()));
            }
        }
        // The grid takes all the space the window gains.
        const QSize least = grid->size();
        // The filters and the top bar keep their size, so the grid must grow by exactly 570 by 250
        // pixels and its corner must stay where it was.
        window->resize(window->width() + 570, window->height() + 250);
        QTRY_COMPARE(grid->size(), least + QSize(570, 250));
        QCOMPARE(grid->pos(), corner);
        // The find panel opens beside the grid, which gives it room.
        control(*window, "Panel2")->show();
        // The grid gives up the panel's width and a gap of 4 pixels: with a panel 200 wide, a gain
        // of 570 leaves the grid 366 wider than at its least.
        QTRY_COMPARE(grid->width(), least.width() + 570 - control(*window, "Panel2")->width() - 4);
        QVERIFY(!grid->geometry().intersects(control(*window, "Panel2")->geometry()));
        control(*window, "Panel2")->hide();
        QTRY_COMPARE(grid->size(), least + QSize(570, 250));

        // Pictures are saved only when the variable names a folder, so an ordinary run leaves this
        // block out. The short wait lets the new size take effect before the window is drawn.
        if (const QString shots = qEnvironmentVariable("SPOTMIRA_SCREENSHOT_DIR");
            !shots.isEmpty()) {
            window->resize(865, 574);
            QTest::qWait(50);
            window->grab().save(shots + QStringLiteral("/main_window.png"));
            control(*window, "Panel1")->show();
            control(*window, "Panel2")->show();
            window->grab().save(shots + QStringLiteral("/panels.png"));
        }
    }

    // On a screen that holds the form's arrangement the window can still be made as small
    // as the compact arrangement allows, and grows back into the form's arrangement.
    void shrinksToTheCompactArrangement()
    {
        auto window = started({});
        QVERIFY(window);
        const QSize full = window->sizeHint();
        // States what the test needs from the machine: on a narrower screen the window could not
        // be relied on to open in the form's arrangement.
        QVERIFY(window->screen()->availableGeometry().width() > 2 * full.width());
        QCOMPARE(window->size(), full);
        // Far below the smallest size, so Qt holds the window at its minimumSize(), which is then
        // the compact arrangement's limit.
        window->resize(100, 100);
        QTRY_COMPARE(window->size(), window->minimumSize());
        // The compact arrangement must be at most half as wide and less than three quarters as
        // high: for a full size of 800 by 600, at most 400 wide and below 450 high.
        QVERIFY2(window->width() <= full.width() / 2 && window->height() < full.height() * 3 / 4,
                 qPrintable(QStringLiteral("%1x%2 of %3x%4")
                                .arg(window->width())
                                .arg(window->height())
                                .arg(full.width())
                                .arg(full.height())));
        // The scroll area shows only in the compact arrangement, so its visibility tells which of
        // the two is in use.
        const auto *scroll = control<QScrollArea>(*window, "filterScroll");
        QVERIFY(scroll && scroll->isVisible());
        const auto *grid = control(*window, "XStringGrid1");
        QVERIFY(grid->width() > 0 && grid->height() > 0);
        QVERIFY(window->centralWidget()->rect().contains(grid->geometry()));
        window->resize(full);
        QTRY_VERIFY(!scroll->isVisible());
        // A hidden scroll area alone would not prove the way back: the filter column must also be
        // a direct child of the central widget again, at its origin.
        QCOMPARE(control(*window, "filterColumn")->parentWidget(), window->centralWidget());
        QCOMPARE(control(*window, "filterColumn")->pos(), QPoint(0, 0));
    }

    // In any font, every shown control gets the room its caption or value needs, lies inside
    // the window at the window's smallest size, and covers no other; the setup panel fits.
    void controlsFitTheirText_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("8 pt") << 8;
        // A size of 0 leaves the application's font as it is.
        QTest::newRow("platform default") << 0;
        QTest::newRow("14 pt") << 14;
    }

    void controlsFitTheirText()
    {
        QFETCH(int, pointSize);
        // The font belongs to the whole application, so it has to be set before the window is
        // built, and put back for the tests that follow. The guard does so even when a check
        // leaves the test early; declared before the window, it acts after the window is gone.
        const QFont original = QApplication::font();
        QFont font = original;
        if (pointSize > 0)
            font.setPointSize(pointSize);
        QApplication::setFont(font);
        const auto restore = qScopeGuard([&original] { QApplication::setFont(original); });
        auto window = started({QStringLiteral("/mycall=q1abc")});
        QVERIFY(window);
        // The form's arrangement at its smallest (the compact one has its own test).
        window->resize(QSize(430, 450).expandedTo(window->sizeHint()));
        QTest::qWait(50);
        // Opened so that its controls count as visible to the window and are measured as well.
        control(*window, "Panel1")->show();
        const QRect client = window->centralWidget()->rect();
        QList<const QWidget *> shown;
        for (const char *panel : {"filterColumn", "topBar", "Panel1"}) {
            for (const QWidget *child : control(*window, panel)->findChildren<QWidget *>()) {
                // Left out are hidden controls, pop-ups that are windows of their own, and the
                // inner parts of tables, whose sizes follow the table and not a caption.
                if (!child->isVisibleTo(window.get()) || child->isWindow() ||
                    qobject_cast<const QTableView *>(child->parentWidget()))
                    continue;
                // The search goes through all levels, so each place is first mapped to the central
                // widget, the one frame in which they can be compared with the window's area.
                const QRect place(child->mapTo(window->centralWidget(), QPoint(0, 0)),
                                  child->size());
                QVERIFY2(client.contains(place), qPrintable(child->objectName()));
                // A label that wraps its text may be narrower than its hint, as it can use more
                // lines instead.
                if (const auto *label = qobject_cast<const QLabel *>(child))
                    QVERIFY2(label->width() >= label->sizeHint().width() || label->wordWrap(),
                             qPrintable(label->text()));
                if (const auto *box = qobject_cast<const QCheckBox *>(child))
                    QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->text()));
                // A button needs its caption's width in the current font and 8 pixels beyond it.
                if (const auto *push = qobject_cast<const QPushButton *>(child))
                    QVERIFY2(push->width() >=
                                 push->fontMetrics().horizontalAdvance(push->text()) + 8,
                             qPrintable(push->text()));
                // Controls directly in Panel1 are measured for their text but not compared with
                // each other for overlap.
                if (child->parentWidget() != control(*window, "Panel1"))
                    shown << child;
            }
        }
        for (const QWidget *a : shown) {
            for (const QWidget *b : shown) {
                // The order of the pointers takes each pair once and never a control with itself.
                // Geometry can be compared only under the same parent, as it is relative to that
                // parent.
                if (a < b && a->parentWidget() == b->parentWidget())
                    QVERIFY2(!a->geometry().intersects(b->geometry()),
                             qPrintable(a->objectName() + QLatin1Char('/') + b->objectName() +
                                        QLatin1Char(' ') + a->accessibleName() + QLatin1Char('/') +
                                        b->accessibleName()));
            }
        }
        // Every control has a name for screen readers.
        for (const QWidget *child : window->centralWidget()->findChildren<QWidget *>()) {
            // Parts that Qt builds into a larger control need no name of their own: the edit line
            // of a combo or spin box, and the scroll bars of a scroll area. Qt puts those bars in
            // a container inside the area, which is why the grandparent is checked too.
            if ((qobject_cast<const QLineEdit *>(child) ||
                 qobject_cast<const QAbstractButton *>(child) ||
                 qobject_cast<const QComboBox *>(child) ||
                 qobject_cast<const QAbstractSpinBox *>(child) ||
                 qobject_cast<const QScrollBar *>(child)) &&
                !qobject_cast<const QComboBox *>(child->parentWidget()) &&
                !qobject_cast<const QAbstractSpinBox *>(child->parentWidget()) &&
                !qobject_cast<const QAbstractScrollArea *>(child->parentWidget()) &&
                !qobject_cast<const QAbstractScrollArea *>(child->parentWidget()->parentWidget()))
                QVERIFY2(!child->accessibleName().isEmpty(),
                         qPrintable(child->objectName() + QLatin1Char(' ') +
                                    QLatin1String(child->metaObject()->className()) +
                                    QLatin1Char(' ') + child->parentWidget()->objectName()));
        }
        window->close();
    }

    void badInputDoesNotStopStartUp()
    {
        // A binary spots file with mixed line ends, and an unreadable alert log.
        QByteArray binary("\x01\x02\xff\xfe\r\n\x80\x81\n\xc3\xa9", 12);
        // Split at the line ends, this gives three lines, the last without an end. The length of
        // 12 takes in the zero byte that closes the literal, so that byte belongs to the third
        // line.
        writeBytes(QStringLiteral("Q1ABC-spots.txt"), binary);
        // A folder in the place of the alert log cannot be opened as a file, whatever the user's
        // permissions are.
        QVERIFY(QDir().mkdir(QStringLiteral("WSPR_Alerts1.txt")));
        // The second option is unknown and holds bytes that are not plain text; the third has a
        // quotation mark with nothing after it, so the usual editor must stay in force.
        auto window =
            started({QStringLiteral("/mycall=q1abc"), QString::fromLatin1("/x\xff\x01\"'"),
                     QStringLiteral("/texteditor=\"")});
        QVERIFY(window);
        QCOMPARE(window->mySpots()->count(), 3);
        QCOMPARE(window->textEditor(), QStringLiteral("xdg-open"));
        window->close();
        // Nothing stored was lost; the bytes come back as they were, lines sorted.
        const QByteArray saved = readBytes(QStringLiteral("Q1ABC-spots.txt"));
        // The three bytes more are line ends: the second line's bare "\n" becomes "\r\n", which
        // adds one, and the unfinished third line gains both characters. That makes 6, 4 and 5
        // bytes, 15 in all.
        QCOMPARE(saved.size(), binary.size() + 3);
        QVERIFY(saved.contains(QByteArray("\x80\x81\r\n", 4)));
        QVERIFY(saved.contains(QByteArray("\x01\x02\xff\xfe\r\n", 6)));
    }
};

// Supplies main() with a QApplication, which the widgets need. The generated file is included
// after it because the class with Q_OBJECT is defined here and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
