#pragma once

#include "view/metric_layout.h"

#include <QSize>

#include <optional>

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
    // After the window's size changed: the form's arrangement while the client area holds
    // it, else the compact one, wrapped to the client's width.
    void fitClient(const QSize &client);
    // The least client size of the form's arrangement.
    QSize fullLeast() const { return m_fullLeast; }

private:
    // The controls placed by the font, the form's arrangement; returns the placing.
    MetricLayout placeControls();
    // Lays the window out for `client` (the screen's room when none): the form's
    // arrangement when it fits, else the compact one; sets the window's least size.
    void arrange(const std::optional<QSize> &client);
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
    // The screen itself is too small for the form's arrangement.
    bool m_screenCompact = false;
    bool m_arranging = false;
    // The width the compact arrangement's top bar is wrapped to.
    int m_wrapWidth = 0;
    QSize m_fullLeast;
    QSize m_compactLeast;
};

} // namespace spotmira
