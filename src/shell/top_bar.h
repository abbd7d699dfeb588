#pragma once

#include <QDateTime>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace spotmira {

// The window's top strip: band selector, lamp, clocks, update times, links, instance and
// exclusion fields, and the row of action buttons.
class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(QWidget *parent = nullptr);

    // The local clock and the slot progress of one tick.
    void showLocalTime(const QDateTime &local);
    void showUtcTime(const QDateTime &utc);

    // The band list with its fixed items, "MyCall" first when `withMyCall`.
    static QStringList bandItems(bool withMyCall);

    QComboBox *bandSelector;
    QCheckBox *useLastBox;
    QFrame *connectivityLamp;
    QLineEdit *entriesBox;
    QProgressBar *slotProgress;
    QPushButton *updateNowButton;
    QLineEdit *localClock;
    QLineEdit *utcClock;
    QLineEdit *lastUpdateBox;
    QLineEdit *nextUpdateBox;
    QLabel *updateLink;
    QLabel *addressLabel;
    QLabel *wsprnetLink;
    QLabel *noSpotsLabel;
    QLineEdit *instanceBox;
    QLineEdit *diagnosticBox;
    QLineEdit *exclusionField;
    QLineEdit *spotsCountBox;
    QFrame *emailingShape;
    QLabel *emailingLabel;

    QPushButton *emailTestButton;
    QPushButton *setupButton;
    QPushButton *alertsHistoryButton;
    QPushButton *allSpotsButton;
    QPushButton *mapButton;
    QPushButton *historyButton;
    QPushButton *openingsButton;
    QPushButton *compareButton;
    QPushButton *exportCsvButton;
    QPushButton *mySpotsButton;
    QPushButton *summaryButton;
};

} // namespace spotmira
