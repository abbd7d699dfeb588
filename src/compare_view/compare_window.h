#pragma once

#include "compare/compare_controller.h"
#include "compare/compare_query.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QCompleter;
class QStringListModel;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace spotmira {

class CompareView;
class SettingsStore;

// The Compare window: two calls as transmitters or reporters, or two of the user's own
// receivers; a band or all; a range; the source (the history, or the ClickHouse server
// chosen in the History window, else wspr.live). Its choices are kept per instance as they
// change. It shows the pair count, the mean and median difference with its interval in a
// sentence, the unpartnered spots, and the charts; "Save PNG" and "Save CSV" write them.
class CompareWindow : public QWidget {
    Q_OBJECT
public:
    enum class RangeChoice { Day, Week, Month, FromTo };
    enum class SourceChoice { History, Server };

    CompareWindow(int instance, QWidget *parent = nullptr);
    ~CompareWindow() override;

    CompareController &controller() { return *m_controller; }
    // The time the ranges count back from, UTC seconds (tests set it).
    void setNow(std::function<qint64()> now) { m_now = std::move(now); }
    // Where "Save PNG" and "Save CSV" write: the user's choice in a file dialog, by default.
    using FileChooser = std::function<QString(QWidget *parent, const QString &suggested)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // The query of the window's choices.
    CompareQuery query() const;
    const CompareResult &result() const { return m_result; }
    QString statusText() const;
    void startComparison();
    QString savePicture(const QString &path);
    QString saveCsv(const QString &path);
    // Offers the ids of the receivers heard so far in A and B (own receivers compared).
    void offerReceiverIds();

signals:
    void comparisonShown();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void loadChoices();
    void storeChoices();
    void followMode();
    void showResult(const CompareResult &result);
    void setStatus(const QString &text);

    int m_instance;
    std::unique_ptr<SettingsStore> m_store;
    std::function<qint64()> m_now;
    FileChooser m_chooseFile;
    bool m_loading = false;
    CompareResult m_result;
    CompareController *m_controller;

    QComboBox *m_mode;
    QLineEdit *m_a;
    QLineEdit *m_b;
    QStringListModel *m_receiverIds;
    // A's and B's offers of the ids (one widget each).
    QCompleter *m_receiverChoiceA;
    QCompleter *m_receiverChoiceB;
    QComboBox *m_band;
    QComboBox *m_range;
    QDateTimeEdit *m_from;
    QDateTimeEdit *m_to;
    QComboBox *m_source;
    QCheckBox *m_raw;
    QPushButton *m_start;
    QPushButton *m_cancel;
    QPushButton *m_savePng;
    QPushButton *m_saveCsv;
    QLabel *m_status;
    QLabel *m_sentence;
    QLabel *m_figures;
    CompareView *m_view;
};

} // namespace spotmira
