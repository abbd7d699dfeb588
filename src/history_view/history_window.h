#pragma once

#include "history/clickhouse_client.h"
#include "history/history_charts.h"
#include "history_view/history_chart_scene.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace spotmira {

class BackgroundJobs;
class HistoryController;
class PasswordProtection;
class SettingsStore;

// The charts' canvas: paints the scene, names the spot under the pointer, reports clicks.
class HistoryChartView : public QWidget {
    Q_OBJECT
public:
    explicit HistoryChartView(QWidget *parent = nullptr);
    HistoryChartScene &scene() { return m_scene; }
    void setCharts(const HistoryCharts &charts);
    // The charts as a picture of the canvas's size.
    QImage picture();

signals:
    void pointClicked(qsizetype index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    HistoryChartScene m_scene;
};

// The History window: a call (as transmitter or reporter) or a band over a range, from the
// local history file or a ClickHouse server, in five charts that follow new fetches.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    enum Source { Local = 0, ClickHouse = 1 };
    static constexpr int RangeHours[] = {6, 24, 7 * 24, 30 * 24};

    // `wsprLiveAddress` is the installation's; the window's own address field goes first.
    HistoryWindow(int instance, HistoryController *history, const QString &wsprLiveAddress,
                  QWidget *parent = nullptr);
    ~HistoryWindow() override;

    // The call the charts show unless another is typed: the "/mycall" call.
    void setCallSign(const QString &call);
    // The clock the range ends at (tests set it).
    void setNow(std::function<QDateTime()> now);

    // Asks for the charts of the current choice; `chartsShown` follows.
    void refresh();
    HistoryQuery currentQuery() const;
    HistoryChartView *chartView() const { return m_view; }
    QString statusText() const;
    // The ClickHouse address in use: the window's own base address, else the installation's
    // wspr.live.
    QString serverAddress() const;
    // The login typed for the window's own address; none for wspr.live.
    ClickHouseLogin login() const;
    // The same as shown: "***" in place of a password.
    QString shownAddress() const;
    // Writes the charts' picture off the window thread; `pictureSaved` follows.
    void savePicture(const QString &path);

signals:
    void chartsShown();
    void pictureSaved(const QString &path, const QString &error);
    void pointClicked(const spotmira::HistoryPoint &point);
    // A line for the diagnostic log: what a server's answers held that was not drawn.
    void logLine(const QString &line);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void showCharts(const HistoryCharts &charts);
    void askSaveFile();
    void exportToServer();
    void setStatus(const QString &text);
    // Stores the typed server, its password protected; false (the status says why) when the
    // password cannot be protected.
    bool saveServer();
    // Takes the typed address and login as the server chosen (stored, and asked by the
    // charts, the export and Replay), when the address is a base address; the status line
    // says why not otherwise.
    void applyServer();
    // Applies the typed "History days", asking first when spots would be deleted.
    void applyDays();

    int m_instance;
    HistoryController *m_history;
    QString m_wsprLiveAddress;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<PasswordProtection> m_passwords;
    BackgroundJobs *m_jobs;
    std::function<QDateTime()> m_now;
    HistoryQuery m_asked;
    quint64 m_serverTicket = 0;
    bool m_daysAsked = false;

    QComboBox *m_subjectBox;
    QLineEdit *m_callField;
    QComboBox *m_bandBox;
    QComboBox *m_rangeBox;
    QComboBox *m_sourceBox;
    QLineEdit *m_addressField;
    QLineEdit *m_userField;
    QLineEdit *m_passwordField;
    QSpinBox *m_daysBox;
    QPushButton *m_pictureButton;
    QPushButton *m_exportButton;
    QLabel *m_status;
    HistoryChartView *m_view;
};

} // namespace spotmira
