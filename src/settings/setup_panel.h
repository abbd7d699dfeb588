#pragma once

#include "view/colour_scheme.h"

#include <QFrame>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QSpinBox;

namespace spotmira {

class PushSetup;

// The setup panel: the e-mail alert account, the grid's colours, the distance scale, the
// two counters, the report of the stored settings, the spot source, the beacon watch, the
// WSJT-X address and the push channels ("Push...").
class SetupPanel : public QFrame {
    Q_OBJECT
public:
    explicit SetupPanel(QWidget *parent = nullptr);

    static constexpr int FontRows = 5;

    QLineEdit *emailAddress;
    // "WSPREmailFrom": the alert e-mails' sender; empty for the rule of SmtpAccount.
    QLineEdit *emailFrom;
    QLineEdit *smtpHost;
    QLineEdit *userName;
    QLineEdit *password;
    QCheckBox *showPassword;
    QComboBox *portSelector;
    QPushButton *defaultTlsButton;
    QPushButton *defaultSslButton;
    QPushButton *gmailButton;
    QPushButton *customButton;
    QPushButton *saveCloseButton;
    QLabel *scriptNote;
    QCheckBox *desktopNotifyBox;

    std::array<QComboBox *, FontRows> fontColour;
    std::array<QCheckBox *, FontRows> fontBold;
    QComboBox *oddLines;
    QComboBox *evenLines;
    QComboBox *highlightLines;
    QLineEdit *sampleBox;

    // Where spots come from ("WSPRSource": the item's index) and the own-beacon watch
    // ("WSPRBeaconWatch": minutes, 0 off).
    QComboBox *sourceSelector;
    QSpinBox *beaconWatchBox;
    // "WSPRMyCall": the own call sign when the command line gives none.
    QLineEdit *myCall;

    // "WSPRWsjtxAddress": where WSJT-X's UDP messages are listened for, empty for not at
    // all; an address that is none is refused, the reason shown beside it.
    QLineEdit *wsjtxAddress;
    QLabel *wsjtxAddressNote;
    // The address the field holds: the last one taken (empty: off).
    QString acceptedWsjtxAddress() const { return m_acceptedWsjtxAddress; }
    void setWsjtxAddress(const QString &address);
    // "Push...": the push channels to the user's phone, in a window of their own.
    QPushButton *pushButton;
    PushSetup *push;

    // The user's own receiver and live feed: "WSPRAllWsprFile", the ALL_WSPR.TXT followed
    // (empty: none), with why a path typed there is refused; "WSPRPskrFeed", PSK Reporter's
    // MQTT feed of My call's spots on or off.
    QLineEdit *allWsprFile;
    QLabel *allWsprProblem;
    QCheckBox *pskrFeedBox;

    QScrollBar *distanceScaleSlider;
    QLineEdit *distanceScaleBox;

    QPushButton *showRegistryButton;
    QPlainTextEdit *registryView;
    QLabel *runCount;
    QLabel *emailCount;

    // The ALL_WSPR.TXT path last accepted: a path refused leaves the one before it.
    const QString &acceptedAllWsprFile() const { return m_allWsprFile; }
    void setAllWsprFile(const QString &path);

    // The colour scheme the font and background selectors show.
    void showColours(const ColourScheme &colours);
    const ColourScheme &colours() const { return m_colours; }

signals:
    // A colour selector or bold box changed the scheme.
    void coloursChanged(const ColourScheme &colours);
    // The WSJT-X address taken from the field changed (empty: off).
    void wsjtxAddressChanged(const QString &address);
    // The ALL_WSPR.TXT path accepted from the field changed (empty: none followed).
    void allWsprFileChanged(const QString &path);

private:
    void connectColours();
    void takeWsjtxAddress();
    void checkAllWsprFile();

    ColourScheme m_colours;
    QString m_acceptedWsjtxAddress;
    QString m_allWsprFile;
};

} // namespace spotmira
