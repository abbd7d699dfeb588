#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace spotmira {

class Clock;
class Launcher;
class SpotGrid;
class SpotViewController;
class TopBar;
struct InstallationConfig;
struct RunContext;

// What the export buttons and links do: the grid as CSV, the report and spots files in the
// text editor, the summary viewer, and the two web links.
class ExportActions : public QObject {
    Q_OBJECT
public:
    ExportActions(const RunContext &context, const InstallationConfig &config, const Clock &clock,
                  Launcher &launcher, SpotViewController &spotView, SpotGrid &grid, QWidget &window,
                  QObject *parent = nullptr);

    // The top bar's export buttons and its two links.
    void connectTopBar(TopBar &topBar);
    void setTextEditor(const QString &editor) { m_textEditor = editor; }
    QString textEditor() const { return m_textEditor; }

    void exportGridCsv();
    void openAllSpotsReport();
    void openMySpots();
    void startSummaryViewer();
    void openUpdateLink();
    void openWsprnetLink();
    // Opens a data file in the text editor.
    void openInEditor(const QString &file);

signals:
    // `program` could not be started for `file`; an empty program: the last one started.
    void startFailed(const QString &program, const QString &file);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The spots file written first; a failure is told at once, as the user pressed a button.
    bool saveMySpotsForUser();

    const RunContext &m_context;
    const InstallationConfig &m_config;
    const Clock &m_clock;
    Launcher &m_launcher;
    SpotViewController &m_spotView;
    SpotGrid &m_grid;
    QWidget &m_window;
    QString m_textEditor = QStringLiteral("xdg-open");
    QObject *m_updateLink = nullptr;
    QObject *m_wsprnetLink = nullptr;
};

} // namespace spotmira
