/*
 * Builds the setup panel's controls in two grids and turns edits to the colours, the WSJT-X
 * address and the ALL_WSPR.TXT path into signals. The constructor creates and places every control
 * first and connects the colour selectors near the end, so filling in defaults reports nothing.
 * The address and the path each pass a check and are compared with the last accepted value, so a
 * signal goes out just for a usable value that differs. The two setters run that same check,
 * because setting a field's text from code does not count as finished editing. Colour changes go
 * into one shared scheme, and each signal carries that whole scheme.
 */
#include "settings/setup_panel.h"

#include "receiver/all_wspr_follower.h"
#include "receiver/wsjtx_address.h"
#include "settings/push_setup.h"
#include "view/colour_scheme.h"
#include "view/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSpinBox>

namespace spotmira {

using namespace controls;

namespace {

// The font is copied, made bold and set again because a widget's own font can't be changed in
// place. The parent owns the label, so callers needn't keep the pointer.
QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

// Qt shows the special text in place of the number when the box is at its minimum, so 0 reads
// "Off" while 10 reads "10 min". Raising the minimum would move "Off" to that value and leave no
// way to choose 0.
QSpinBox *beaconMinutes(QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QStringLiteral("SpinBeaconWatch"));
    box->setRange(0, 720);
    box->setSingleStep(10);
    box->setSuffix(QStringLiteral(" min"));
    box->setSpecialValueText(QStringLiteral("Off"));
    box->setToolTip(QStringLiteral("With /mycall: an alert when no spot of your call as "
                                   "transmitter has come for this many minutes (10 to 720)"));
    return box;
}

} // namespace

// Every control gets the panel as its parent and is deleted with it; the member pointers own
// nothing. The steps depend on order: both grids are filled, then joined to the panel's layout,
// then searched for captions to pair with controls, and the signals that update the colour scheme
// are connected after that.
SetupPanel::SetupPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Panel1"));
    // The panel sits at a fixed place in its parent, reaching x = 689 and y = 449, and the layout
    // below arranges just its contents. Of the 545 pixels of width, 16 go to the margins and 12 to
    // the gap, so the columns share at most 517.
    setGeometry(144, 64, 545, 385);
    setFrameShape(QFrame::Box);
    setBackground(this, QColor(207, 235, 243));

    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(8, 6, 8, 6);
    columns->setSpacing(12);

    // E-mail alerts, distance scale, counters and report on the left.
    auto *left = new QGridLayout;
    left->setVerticalSpacing(3);
    // The next free grid row. The last control placed in a row advances it with row++, and those
    // before it use plain row. A control added to an existing row must go before that increment,
    // or it lands one row lower.
    int row = 0;
    left->addWidget(heading(QStringLiteral("EMAIL ALERTS SETUP"), this), row++, 0, 1, 4);
    left->addWidget(caption(QStringLiteral("Email TO"), this), row, 0);
    emailAddress = lineEdit(this, QStringLiteral("Edit21"), {}, QStringLiteral("Your email"),
                            QStringLiteral("Your personal email address to send alerts to"));
    left->addWidget(emailAddress, row++, 1, 1, 3);
    left->addWidget(caption(QStringLiteral("Email FROM"), this), row, 0);
    emailFrom = lineEdit(this, QStringLiteral("EditEmailFrom"), {}, {},
                         QStringLiteral("The sender address of the alert e-mails; empty uses the "
                                        "SMTP username when it is an address, else Email TO"));
    emailFrom->setPlaceholderText(QStringLiteral("the SMTP username or Email TO"));
    left->addWidget(emailFrom, row++, 1, 1, 3);
    scriptNote = caption(QStringLiteral("(Alerts: If blank then 'runcode.sh' active)"), this);
    scriptNote->setWordWrap(true);
    left->addWidget(scriptNote, row++, 0, 1, 4);
    desktopNotifyBox = checkBox(
        this, QStringLiteral("DesktopNotifyBox"), {}, QStringLiteral("Desktop notifications"),
        QStringLiteral("Also show each new alert as a notification on the desktop"));
    desktopNotifyBox->setChecked(true);
    left->addWidget(desktopNotifyBox, row++, 0, 1, 4);
    left->addWidget(heading(QStringLiteral("SMTP Settings:"), this), row++, 0, 1, 4);
    left->addWidget(caption(QStringLiteral("Server"), this), row, 0);
    smtpHost = lineEdit(this, QStringLiteral("Edit22"), {}, {},
                        QStringLiteral("SMTP mail server setting"));
    left->addWidget(smtpHost, row, 1, 1, 2);
    portSelector =
        dropDown(this, QStringLiteral("ComboBox2"), {},
                 {QStringLiteral("587"), QStringLiteral("465"), QStringLiteral("25")},
                 QStringLiteral("587"), QStringLiteral("The port of the SMTP mail server"));
    left->addWidget(portSelector, row++, 3);
    left->addWidget(caption(QStringLiteral("Username"), this), row, 0);
    userName = lineEdit(this, QStringLiteral("Edit26"), {}, {},
                        QStringLiteral("The username at the SMTP server"));
    left->addWidget(userName, row++, 1, 1, 3);
    left->addWidget(caption(QStringLiteral("Password"), this), row, 0);
    password = lineEdit(this, QStringLiteral("Edit23"), {}, QStringLiteral("password"),
                        QStringLiteral("The account password for the SMTP server"));
    password->setEchoMode(QLineEdit::Password);
    left->addWidget(password, row, 1, 1, 2);
    showPassword = checkBox(this, QStringLiteral("CheckBox10"), {}, QStringLiteral("Show"),
                            QStringLiteral("Show password - does not work with protected "
                                           "passwords"));
    left->addWidget(showPassword, row++, 3);

    // Has no parent until addLayout hands it to the left grid, which then owns it. The buttons
    // belong to the panel, not to this layout.
    auto *presets = new QHBoxLayout;
    defaultTlsButton =
        button(this, QStringLiteral("Button8"), {}, QStringLiteral("Default TLS"),
               QStringLiteral("Use the inbuilt values for TLS (can only be used for 100 alerts "
                              "before an annoying message  appears asking you to configure for "
                              "your own SMTP service appears.)"));
    defaultSslButton = button(this, QStringLiteral("Button12"), {}, QStringLiteral("Default SSL"));
    gmailButton = button(this, QStringLiteral("Button13"), {}, QStringLiteral("Gmail"));
    customButton = button(this, QStringLiteral("Button14"), {}, QStringLiteral("Custom"));
    // A hidden widget takes no space in a layout, so the other three presets share the row.
    // Calling show() on the button is enough to bring it in, as it is added to the row with the
    // others.
    customButton->hide();
    for (QPushButton *preset : {defaultTlsButton, defaultSslButton, gmailButton, customButton})
        presets->addWidget(preset);
    left->addLayout(presets, row++, 0, 1, 4);

    left->addWidget(caption(QStringLiteral("Distance Scaling: "), this), row, 0, 1, 2);
    distanceScaleSlider = slider(this, QStringLiteral("ScrollBar8"), {}, 5, 100, 50,
                                 QStringLiteral("Control to change the min/max distances used for "
                                                "filtering spots. This is a 'multiplier' value."));
    distanceScaleSlider->setMinimumHeight(12);
    left->addWidget(distanceScaleSlider, row, 2);
    distanceScaleBox = readOnlyBox(this, QStringLiteral("Edit19"), {}, {},
                                   QStringLiteral("This is the multiplier scale for distance "
                                                  "adjustments."));
    left->addWidget(distanceScaleBox, row++, 3);
    // Slider and box use the same number, so both mappings return their argument unchanged:
    // position 50 stands for 50, with no offset or factor.
    const auto same = [](int value) { return value; };
    bindValueBox(distanceScaleSlider, distanceScaleBox, same, same);

    auto *counters = new QHBoxLayout;
    counters->addWidget(caption(QStringLiteral("Run:"), this));
    // The counter starts empty, and so does the alert counter below; the constructor gives them
    // object names but no numbers.
    runCount = caption({}, this);
    runCount->setObjectName(QStringLiteral("Label38"));
    counters->addWidget(runCount);
    counters->addSpacing(16);
    counters->addWidget(caption(QStringLiteral("Alerts:"), this));
    emailCount = caption({}, this);
    emailCount->setObjectName(QStringLiteral("Label22"));
    counters->addWidget(emailCount);
    counters->addStretch();
    showRegistryButton =
        button(this, QStringLiteral("Button11"), {}, QStringLiteral("Show Registry"),
               QStringLiteral("Provides an overview of most of the values stored "
                              "in the Windows Registry."));
    counters->addWidget(showRegistryButton);
    left->addLayout(counters, row++, 0, 1, 4);

    registryView = new QPlainTextEdit(this);
    registryView->setTabChangesFocus(true);
    registryView->setObjectName(QStringLiteral("Memo1"));
    registryView->setReadOnly(true);
    registryView->setToolTip(
        QStringLiteral("The Registry values appear  in this scrollable window"));
    left->addWidget(registryView, row++, 0, 1, 4);
    // The row counter has already moved past the text view, hence row - 1: the view is in row 12
    // and the counter stands at 13. As the one stretched row, it takes the spare height while the
    // others keep their natural size.
    left->setRowStretch(row - 1, 1);
    // Columns 1 to 3 share the spare width equally; column 0 has no stretch, so the captions stay
    // as narrow as their text allows.
    for (int column = 1; column < 4; ++column)
        left->setColumnStretch(column, 1);

    // Fonts and backgrounds on the right.
    auto *right = new QGridLayout;
    right->setVerticalSpacing(3);
    // The right grid numbers its rows from 0 again.
    row = 0;
    right->addWidget(heading(QStringLiteral("FONTS"), this), row++, 0, 1, 3);
    // One caption for each font row, in the index order shared by the selectors, the bold boxes
    // and the scheme's arrays. A new font row needs its caption at the same index.
    const std::array<const char *, FontRows> fontCaptions = {"Normal", "Dist + dB", "<> Dist",
                                                             "> dB", "> Dist"};
    const ColourScheme defaults;
    for (int i = 0; i < FontRows; ++i) {
        right->addWidget(caption(QLatin1String(fontCaptions[i]), this), row, 0);
        // Object names follow the index: rows 0 to 4 give ComboBox4 to ComboBox8 and CheckBox11 to
        // CheckBox15. ComboBox9 is the odd lines selector below, so a sixth font row would repeat
        // a name.
        fontColour[i] = dropDown(this, QStringLiteral("ComboBox%1").arg(4 + i), {},
                                 fontColourNames(), defaults.fontColour[i]);
        right->addWidget(fontColour[i], row, 1);
        fontBold[i] =
            checkBox(this, QStringLiteral("CheckBox%1").arg(11 + i), {}, QStringLiteral("Bold"));
        right->addWidget(fontBold[i], row++, 2);
    }
    right->addWidget(heading(QStringLiteral("BACKGROUNDS"), this), row++, 0, 1, 3);
    right->addWidget(caption(QStringLiteral("Odd Lines"), this), row, 0);
    oddLines =
        dropDown(this, QStringLiteral("ComboBox9"), {}, lineBackgroundNames(), defaults.oddLines);
    right->addWidget(oddLines, row++, 1);
    right->addWidget(caption(QStringLiteral("Even lines"), this), row, 0);
    evenLines =
        dropDown(this, QStringLiteral("ComboBox10"), {}, lineBackgroundNames(), defaults.evenLines);
    right->addWidget(evenLines, row++, 1);
    right->addWidget(caption(QStringLiteral("Highlight Lines"), this), row, 0);
    highlightLines = dropDown(this, QStringLiteral("ComboBox11"), {}, highlightBackgroundNames(),
                              defaults.highlightLines);
    right->addWidget(highlightLines, row++, 1);
    sampleBox = lineEdit(this, QStringLiteral("Edit24"), {}, QStringLiteral("Test Text Colour"),
                         QStringLiteral("This shows the colour combinations as per the last font "
                                        "colour and background settings"));
    right->addWidget(sampleBox, row++, 0, 1, 3);
    right->addWidget(caption(QStringLiteral("Spot source"), this), row, 0);
    sourceSelector = dropDown(this, QStringLiteral("ComboBoxSource"), {},
                              {QStringLiteral("WSPRnet"), QStringLiteral("wspr.live"),
                               QStringLiteral("WSPRnet, then wspr.live")},
                              QStringLiteral("WSPRnet"),
                              QStringLiteral("Where the spots come from; wspr.live can stand in "
                                             "when WSPRnet fails"));
    // Makes the source a choice from the list, so its text is one of the three entries and can't
    // be typed freely.
    sourceSelector->setEditable(false);
    right->addWidget(sourceSelector, row++, 1, 1, 2);
    right->addWidget(caption(QStringLiteral("My call"), this), row, 0);
    myCall = lineEdit(this, QStringLiteral("EditMyCall"), {}, {},
                      QStringLiteral("Your call sign: your own spots, the beacon watch, My Spots "
                                     "and Summary; /mycall= on the command line wins"));
    // Typing is limited to at most 12 letters and digits, and an empty field is valid. "G4ABC" can
    // be typed, but the slash in "G4ABC/P" is refused. Letter case is left as typed. A validator
    // limits the user's input, not text set from code.
    myCall->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,12}")), myCall));
    right->addWidget(myCall, row++, 1, 1, 2);
    right->addWidget(caption(QStringLiteral("Beacon watch"), this), row, 0);
    beaconWatchBox = beaconMinutes(this);
    right->addWidget(beaconWatchBox, row++, 1, 1, 2);
    right->addWidget(caption(QStringLiteral("WSJT-X address"), this), row, 0);
    wsjtxAddress = lineEdit(this, QStringLiteral("EditWsjtxAddress"), {}, {},
                            QStringLiteral("Where WSJT-X sends its UDP messages (its Settings, "
                                           "Reporting, UDP Server): 127.0.0.1:2237 or "
                                           "239.255.0.1:2237; empty: off"));
    wsjtxAddress->setPlaceholderText(QStringLiteral("Off (such as 127.0.0.1:2237)"));
    // editingFinished comes on Return or when the field loses focus, so a half-typed address is
    // not judged at each key.
    connect(wsjtxAddress, &QLineEdit::editingFinished, this, &SetupPanel::takeWsjtxAddress);
    right->addWidget(wsjtxAddress, row++, 1, 1, 2);
    wsjtxAddressNote = new QLabel(this);
    wsjtxAddressNote->setObjectName(QStringLiteral("LabelWsjtxAddressNote"));
    wsjtxAddressNote->setWordWrap(true);
    right->addWidget(wsjtxAddressNote, row++, 1, 1, 2);
    right->addWidget(caption(QStringLiteral("ALL_WSPR.TXT"), this), row, 0);
    allWsprFile = lineEdit(
        this, QStringLiteral("EditAllWsprFile"), {}, {},
        QStringLiteral(
            "The ALL_WSPR.TXT file that WSJT-X or wsprd appends its decodes to, as a full path "
            "(WSJT-X's is in ~/.local/share/WSJT-X): each new decode is a spot "
            "heard by My call at the map's My grid. Empty: no file is followed"));
    allWsprFile->setPlaceholderText(QStringLiteral("not followed"));
    right->addWidget(allWsprFile, row++, 1, 1, 2);
    allWsprProblem = caption({}, this);
    allWsprProblem->setObjectName(QStringLiteral("LabelAllWsprProblem"));
    allWsprProblem->setWordWrap(true);
    setTextColour(allWsprProblem, QColor(160, 0, 0));
    // Hidden until a check finds a problem, so the empty message takes no row in the grid.
    allWsprProblem->hide();
    right->addWidget(allWsprProblem, row++, 0, 1, 3);
    pskrFeedBox = checkBox(
        this, QStringLiteral("PskrFeedBox"), {}, QStringLiteral("PSK Reporter feed"),
        QStringLiteral("Take My call's WSPR and FST4W spots, as transmitter and as receiver, "
                       "from PSK Reporter's live MQTT feed as they come"));
    right->addWidget(pskrFeedBox, row++, 0, 1, 3);
    pushButton = button(this, QStringLiteral("ButtonPush"), {}, QStringLiteral("Push..."),
                        QStringLiteral("Alerts to your phone or home automation: ntfy, "
                                       "webhooks, Gotify and MQTT, with rules"));
    right->addWidget(pushButton, row++, 0, 1, 3);
    push = new PushSetup(this);
    // Using the push setup as the context object ends the connection when that object is
    // destroyed. raise() matters when it is already showing: show() alone would then leave it
    // behind whatever covers it.
    connect(pushButton, &QPushButton::clicked, push, [this] {
        push->show();
        push->raise();
    });
    // Here row is the first unused row, 20 with five font rows. The empty row gets all the
    // stretch, and ++row puts Save/Close in row 21, which keeps the button at the bottom.
    right->setRowStretch(row, 1);
    saveCloseButton = button(this, QStringLiteral("Button7"), {}, QStringLiteral("Save/Close"),
                             QStringLiteral("Save the configuration settings and close the setup "
                                            "display screen"));
    right->addWidget(saveCloseButton, ++row, 0, 1, 3);

    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    // A caption in a row's first cell names the control beside it.
    for (const QGridLayout *grid : {left, right}) {
        // A buddy gives the control its caption as a label, which accessibility tools can read.
        // Cells may be empty or hold a layout, so each pointer is tested, and the cast skips rows
        // that begin with a check box or button. A heading that spans columns is returned for both
        // cells; the last comparison keeps it from becoming its own buddy.
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QLayoutItem *first = grid->itemAtPosition(r, 0);
            const QLayoutItem *second = grid->itemAtPosition(r, 1);
            auto *name = first ? qobject_cast<QLabel *>(first->widget()) : nullptr;
            if (name && second && second->widget() && second->widget() != name)
                name->setBuddy(second->widget());
        }
    }
    // Connected after the selectors have their defaults, so building the panel neither changes the
    // scheme nor emits coloursChanged.
    connectColours();
    connect(allWsprFile, &QLineEdit::editingFinished, this, &SetupPanel::checkAllWsprFile);
    hide();
}

// setText() does not emit editingFinished, so the check is called directly. A path set from code
// therefore gets the same message or signal as a typed one.
void SetupPanel::setAllWsprFile(const QString &path)
{
    allWsprFile->setText(path);
    checkAllWsprFile();
}

// An empty problem text means the path is usable. A bad path stays in the field for correction,
// while m_allWsprFile keeps the last accepted one. With A accepted, typing a bad B shows the
// message and emits nothing; typing A again clears the message and still emits nothing, since A
// never stopped being the accepted path.
void SetupPanel::checkAllWsprFile()
{
    const QString path = allWsprFile->text().trimmed();
    const QString problem = AllWsprFollower::pathProblem(path);
    allWsprProblem->setText(problem.isEmpty() ? QString()
                                              : QStringLiteral("Not followed: ") + problem);
    allWsprProblem->setVisible(!problem.isEmpty());
    if (!problem.isEmpty() || path == m_allWsprFile)
        return;
    // Stored before the signal, so a slot that leads back into this check finds the path unchanged
    // and the signal isn't sent again.
    m_allWsprFile = path;
    emit allWsprFileChanged(path);
}

void SetupPanel::showColours(const ColourScheme &colours)
{
    // Indexes the panel's controls by the scheme's count, while connectColours() indexes the
    // scheme by FontRows. The two constants must be equal, or one of these loops runs past the
    // other's arrays.
    for (int i = 0; i < ColourScheme::FontCount; ++i) {
        fontColour[i]->setEditText(colours.fontColour[i]);
        // setChecked() does not emit clicked, so the bold handler stays silent. The new bold flags
        // reach m_colours through the assignment at the end, and the signals sent by the selectors
        // before it still carry the old flags.
        fontBold[i]->setChecked(colours.bold[i]);
    }
    oddLines->setEditText(colours.oddLines);
    evenLines->setEditText(colours.evenLines);
    highlightLines->setEditText(colours.highlightLines);
    // Set last: the selectors' changes above report the scheme being replaced.
    m_colours = colours;
}

void SetupPanel::setWsjtxAddress(const QString &address)
{
    wsjtxAddress->setText(address);
    takeWsjtxAddress();
}

void SetupPanel::takeWsjtxAddress()
{
    const QString text = wsjtxAddress->text().trimmed();
    const WsjtxAddressReading reading = readWsjtxAddress(text);
    if (!reading.failure.isEmpty()) {
        // The field goes back to the address in effect; the note says why.
        wsjtxAddressNote->setText(QStringLiteral("Not taken: %1").arg(reading.failure));
        wsjtxAddress->setText(m_acceptedWsjtxAddress);
        return;
    }
    wsjtxAddressNote->clear();
    // Puts the trimmed text in the field, so what is shown is what was accepted. This does not
    // emit editingFinished, so the method isn't entered again.
    wsjtxAddress->setText(text);
    if (text == m_acceptedWsjtxAddress)
        return;
    m_acceptedWsjtxAddress = text;
    emit wsjtxAddressChanged(text);
}

// Each handler updates the sample box and one entry of m_colours, then emits the full scheme, so a
// receiver needn't merge changes. The sample is shared by all rows and shows the latest change.
void SetupPanel::connectColours()
{
    for (int font = 0; font < FontRows; ++font) {
        // The row number is captured by value, since the loop variable is gone when the handler
        // runs. The signal also comes for text typed into the selector or set by showColours(),
        // not just for a pick from the list.
        connect(fontColour[font], &QComboBox::currentTextChanged, this, [this, font] {
            controls::setTextColour(sampleBox, ColourOfName(fontColour[font]->currentText()));
            if (fontBold[font]->isChecked()) {
                QFont bold = sampleBox->font();
                bold.setBold(true);
                sampleBox->setFont(bold);
            }
            m_colours.fontColour[font] = fontColour[font]->currentText();
            emit coloursChanged(m_colours);
        });
        // clicked comes from the user's action and not from setChecked(), which lets showColours()
        // set the boxes without a signal for each.
        connect(fontBold[font], &QCheckBox::clicked, this, [this, font](bool bold) {
            QFont sample = sampleBox->font();
            sample.setBold(bold);
            sampleBox->setFont(sample);
            m_colours.bold[font] = bold;
            emit coloursChanged(m_colours);
        });
    }
    // Pairs each selector with the scheme member it sets, so one handler body serves all three. A
    // further background needs just another pair here.
    const std::pair<QComboBox *, QString ColourScheme::*> backgrounds[] = {
        {oddLines, &ColourScheme::oddLines},
        {evenLines, &ColourScheme::evenLines},
        {highlightLines, &ColourScheme::highlightLines}};
    for (const auto &[selector, setting] : backgrounds) {
        connect(selector, &QComboBox::currentTextChanged, this,
                // Captured by copy: clang 14 (the fuzz build) cannot capture a binding.
                [this, member = setting](const QString &name) {
                    m_colours.*member = name;
                    controls::setBackground(sampleBox, ColourOfName(name));
                    emit coloursChanged(m_colours);
                });
    }
}

} // namespace spotmira
