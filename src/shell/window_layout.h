#pragma once

#include "view/metric_layout.h"

#include <QSize>

class QLabel;
class QMainWindow;
class QPlainTextEdit;
class QScrollArea;

namespace spotmira {

class FilterColumn;
class FindPanel;
class SetupPanel;
class SpotGrid;
class TopBar;

// Where the main window's panels stand: the form's arrangement placed by the font in use,
// or, when the screen is too small for it, a compact one (the top bar in rows, the filters
// in a scroll area); the grid takes the rest of the client area.
class WindowLayout {
public:
    struct Panels {
        TopBar *topBar;
        FilterColumn *filters;
        SpotGrid *grid;
        QPlainTextEdit *alertMemo;
        QLabel *passwordNotice;
        SetupPanel *setup;
        FindPanel *find;
    };

    WindowLayout(QMainWindow &window, const Panels &panels);

    // Places the controls by the font in use (the form's pixel places are minimums), then
    // the grid; compactly when the screen's available area is smaller than that needs.
    void layOutByFont();
    // The grid takes the client area right of the filters and under the top bar, less the
    // find panel's strip while that is open.
    void placeGrid();

private:
    // On a screen with less room than the form's arrangement needs: the top bar wrapped into
    // rows of the screen's width, the filter column in a scroll area under it, the grid
    // beside that. Returns the smallest client size.
    QSize layOutCompact(const MetricLayout &layout, const QSize &room);
    // The filter column scrolls in its own area, or lies on the client as the form has it.
    void setFiltersScrolled(bool scrolled);

    QMainWindow &m_window;
    TopBar *m_topBar;
    FilterColumn *m_filters;
    SpotGrid *m_grid;
    QPlainTextEdit *m_alertMemo;
    QLabel *m_passwordNotice;
    SetupPanel *m_setup;
    FindPanel *m_find;
    // Room kept right of and below the grid, in pixels of the font in use.
    QSize m_gridMargin;
    // The setup panel's size in the font in use; the compact arrangement cuts it to the
    // client area.
    QSize m_setupSize;
    // Holds the filter column in the compact arrangement.
    QScrollArea *m_filterScroll = nullptr;
    bool m_compact = false;
};

} // namespace spotmira
