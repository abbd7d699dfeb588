#pragma once

#include "history/history_charts.h"

#include <QObject>
#include <QPointer>

class QAbstractItemModel;
class QAbstractItemView;
class QWidget;

namespace spotmira {

struct FetchResult;
class HistoryController;
class HistoryWindow;

// What the main window holds of the history: the controller that keeps every fetch, and
// the History window, made when first opened. A click on a spot in the charts selects the
// grid's row of that spot, when the grid shows it.
class HistoryPanel : public QObject {
    Q_OBJECT
public:
    // The history file in `folder` ("History days" read for `instance`); `grid` is the
    // main window's spot grid.
    HistoryPanel(int instance, const QString &folder, const QString &wsprLiveAddress,
                 QAbstractItemView *grid, QWidget *parent);

    HistoryController *controller() const { return m_controller; }
    HistoryWindow *window() const;

    // Keeps the spots of a fetch that brought a listing.
    void storeFetch(const FetchResult &result);
    // Shows the window, with `callSign` as its call unless one was typed.
    void open(const QString &callSign);

    // The grid cell (column, row) that shows `point`; (-1, -1) when none does. Single-band
    // rows are matched by time and both calls, the all-bands grid by the call in its band's
    // column.
    static QPoint gridCellOf(const QAbstractItemModel &cells, const HistoryPoint &point);

signals:
    // The history file's state after each write, as the status line shows files.
    void fileWritten(const QString &path, const QString &error);
    // A line for the diagnostic log.
    void logLine(const QString &line);

private:
    int m_instance;
    QString m_wsprLiveAddress;
    QPointer<QAbstractItemView> m_grid;
    QWidget *m_parent;
    HistoryController *m_controller;
    QPointer<HistoryWindow> m_window;
};

} // namespace spotmira
