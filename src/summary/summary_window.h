#pragma once

#include "summary/summary_builder.h"

#include <QMainWindow>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace spotmira {

class Launcher;
class SettingsStore;
class SpotGrid;

// The summary viewer's window: the user's spots per spotter and band.
class SummaryWindow : public QMainWindow {
    Q_OBJECT
public:
    SummaryWindow(SettingsStore &store, Launcher &launcher, QWidget *parent = nullptr);

    // Asks for the spots file to open; empty when the user cancels. Tests replace it.
    using FileChooser = std::function<QString(QWidget *parent)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // Asks for a spots file and summarises it.
    void openFile();
    // Summarises the spots file at `path` (a file named on the command line).
    void openPath(const QString &path);
    void exportSummary();
    // A press and release with the mouse on a grid cell.
    void pressCell(int column, int row);
    void releaseCell();

    int selectedColumn() const { return m_selectedColumn; }
    SpotGrid *grid() const { return m_grid; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void showSummary(SummaryBuilder summary);
    void clearSummary();
    QVector<QStringList> dataRows() const;
    void setDataRows(const QVector<QStringList> &rows);
    bool selectedColumnHasData() const;

    SettingsStore &m_store;
    Launcher &m_launcher;
    FileChooser m_chooseFile;
    SummarySorter m_sorter;
    int m_selectedColumn = 0;
    int m_pressedRow = 0;

    QLabel *m_fileLabel = nullptr;
    QLineEdit *m_recordsBox = nullptr;
    QLineEdit *m_uniqueCallsBox = nullptr;
    QLineEdit *m_currentCallBox = nullptr;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QCheckBox *m_sortByCallBox = nullptr;
    QCheckBox *m_autoOpenBox = nullptr;
    QLabel *m_exportLabel = nullptr;
    SpotGrid *m_grid = nullptr;
    std::array<QLineEdit *, SummaryColumn::Error> m_totalBoxes = {};
    QLineEdit *m_firstEntryBox = nullptr;
    QLineEdit *m_lastEntryBox = nullptr;
};

} // namespace spotmira
