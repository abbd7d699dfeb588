#include "shell/window_layout.h"

#include "settings/setup_panel.h"
#include "shell/top_bar.h"
#include "view/controls.h"
#include "view/filter_column.h"
#include "view/find_panel.h"
#include "view/spot_grid.h"

#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>

#include <QWidget>

#include <algorithm>

namespace spotmira {

namespace {

// The form's places of the grid, the setup panel and the alert memo; the grid's size
// follows the window, keeping the form's margins right of and below it.
constexpr QPoint DesignGridCorner(106, 57);
constexpr QSize DesignGridMargin(34, 43);
// The grid at the form's smallest stored window size (430 x 450).
constexpr QSize DesignGridMinimum(290, 350);
constexpr QRect DesignSetupPlace(144, 64, 545, 385);
constexpr QRect DesignMemoPlace(168, 328, 529, 105);
// The compact arrangement's smallest grid, and the filter column's least height shown.
constexpr QSize DesignCompactGridMinimum(160, 120);
constexpr int DesignCompactFilterHeight = 120;
// Space between the grid and the find panel beside it.
constexpr int FindPanelGap = 4;

} // namespace

WindowLayout::WindowLayout(QMainWindow &window, const Panels &panels)
    : m_window(window), m_topBar(panels.topBar), m_filters(panels.filters), m_grid(panels.grid),
      m_alertMemo(panels.alertMemo), m_passwordNotice(panels.passwordNotice), m_setup(panels.setup),
      m_find(panels.find)
{
}

MetricLayout WindowLayout::placeControls()
{
    const MetricLayout layout =
        controls::placeByFont({m_topBar, m_filters}, {DesignGridCorner, DesignSetupPlace.topLeft(),
                                                      DesignMemoPlace.topLeft()});
    m_grid->move(layout.at(DesignGridCorner));
    m_gridMargin = layout.size(DesignGridMargin, {0, m_passwordNotice->sizeHint().height() + 4});
    m_setupSize = layout.size(DesignSetupPlace.size(), m_setup->sizeHint());
    m_setup->setGeometry(QRect(layout.at(DesignSetupPlace.topLeft()), m_setupSize));
    m_alertMemo->setGeometry(
        QRect(layout.at(DesignMemoPlace.topLeft()), layout.size(DesignMemoPlace.size())));
    controls::placeByFont({m_find});
    return layout;
}

void WindowLayout::layOutByFont()
{
    m_compactLeast = QSize();
    arrange(std::nullopt);
}

void WindowLayout::fitClient(const QSize &client)
{
    // The form's arrangement while the window holds it, else the compact one at the
    // window's width; the grid alone follows a size within the same arrangement.
    const bool compact = m_screenCompact || client.width() < m_fullLeast.width() ||
                         client.height() < m_fullLeast.height();
    if (m_arranging || (compact == m_compact && (!compact || client.width() == m_wrapWidth))) {
        placeGrid();
        return;
    }
    arrange(client);
}

void WindowLayout::arrange(const std::optional<QSize> &client)
{
    m_arranging = true;
    MetricLayout layout = placeControls();

    // Nothing the form places may lie outside the window: the smallest client area holds
    // every control, the setup panel and the grid at its smallest.
    QSize least = layout.size(DesignGridMinimum) + QSize(m_grid->x(), m_grid->y()) + m_gridMargin;
    for (const QWidget *panel :
         {static_cast<QWidget *>(m_topBar), static_cast<QWidget *>(m_filters)})
        least = least.expandedTo(panel->size());
    least = least.expandedTo(QSize(m_setup->geometry().right() + 1 + m_gridMargin.width(),
                                   m_setup->geometry().bottom() + 1 + m_gridMargin.height()));
    m_fullLeast = least;

    // The window's frame (known once shown) and status line around the client area.
    const QSize chrome = m_window.frameGeometry().size() - m_window.size() +
                         QSize(0, m_window.statusBar()->sizeHint().height());
    const QRect available =
        m_window.screen() ? controls::availableArea(*m_window.screen()) : QRect();
    QSize room =
        available.isValid() ? available.size() - chrome : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_screenCompact = least.width() > room.width() || least.height() > room.height();
    if (client)
        room = room.boundedTo(*client);
    m_compact = least.width() > room.width() || least.height() > room.height();
    if (!m_compactLeast.isValid()) {
        // The compact arrangement's least size: the top bar wrapped into rows a third of the
        // form's width (or the screen's, when narrower); the window may be made that small.
        m_compactLeast =
            layOutCompact(layout, QSize(std::min(least.width() / 3, room.width()), room.height()));
        layout = placeControls();
    }
    if (m_compact) {
        m_wrapWidth = std::max(room.width(), m_compactLeast.width());
        layOutCompact(layout, QSize(m_wrapWidth, room.height()));
    } else {
        setFiltersScrolled(false);
    }
    const QSize minimum = m_compactLeast.boundedTo(least);
    m_window.centralWidget()->setMinimumSize(minimum);
    m_window.setMinimumSize(minimum + QSize(0, m_window.statusBar()->sizeHint().height()));
    m_arranging = false;
    placeGrid();
}

QSize WindowLayout::layOutCompact(const MetricLayout &layout, const QSize &room)
{
    const QSize bar = controls::wrapInRows(m_topBar, room.width(), {m_topBar->slotProgress});
    setFiltersScrolled(true);
    const QSize gap = layout.size({4, 4});
    const QSize filters = controls::gatherAtTop(m_filters, gap.height());
    const int scrollBar = m_filterScroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_filterScroll->setGeometry(0, bar.height(), filters.width() + scrollBar,
                                std::max(0, room.height() - bar.height()));
    m_grid->move(m_filterScroll->width() + gap.width(), bar.height());
    // Below the grid, only the password notice's line.
    m_gridMargin = QSize(gap.width(), m_passwordNotice->sizeHint().height() + 4);
    m_alertMemo->move(m_grid->pos());

    // The grid at a few rows and columns, beside the filters' first lines.
    const QSize grid = layout.size(DesignCompactGridMinimum);
    return QSize(m_grid->x() + grid.width() + m_gridMargin.width(),
                 bar.height() + std::max(grid.height() + m_gridMargin.height(),
                                         layout.size({0, DesignCompactFilterHeight}).height()))
        .expandedTo(QSize(bar.width(), 0))
        .expandedTo(m_setup->minimumSizeHint());
}

void WindowLayout::setFiltersScrolled(bool scrolled)
{
    if (scrolled == (m_filterScroll && m_filterScroll->widget() == m_filters))
        return;
    if (scrolled) {
        if (!m_filterScroll) {
            m_filterScroll = new QScrollArea(m_window.centralWidget());
            m_filterScroll->setObjectName(QStringLiteral("filterScroll"));
            m_filterScroll->setFrameShape(QFrame::NoFrame);
            m_filterScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_filterScroll->setAccessibleName(QStringLiteral("Filters"));
            m_filterScroll->verticalScrollBar()->setAccessibleName(
                QStringLiteral("Scroll the filters"));
        }
        m_filterScroll->setWidget(m_filters);
        m_filterScroll->stackUnder(m_grid);
        m_filterScroll->show();
        return;
    }
    m_filterScroll->takeWidget();
    m_filterScroll->hide();
    m_filters->setParent(m_window.centralWidget());
    // Where the scroll area had scrolled it, the panel lies on the client's origin again.
    m_filters->move(0, 0);
    m_filters->setAutoFillBackground(false);
    m_filters->stackUnder(m_grid);
    m_filters->show();
}

void WindowLayout::placeGrid()
{
    const QSize client = m_window.centralWidget()->size();
    int width = client.width() - m_grid->x() - m_gridMargin.width();
    if (m_find->isVisibleTo(&m_window)) {
        width -= m_find->width() + FindPanelGap;
        m_find->move(m_grid->x() + std::max(0, width) + FindPanelGap, m_grid->y());
    }
    m_grid->resize(std::max(0, width),
                   std::max(0, client.height() - m_grid->y() - m_gridMargin.height()));
    m_passwordNotice->setGeometry(m_grid->x(), m_grid->geometry().bottom() + 2,
                                  client.width() - m_grid->x(),
                                  m_passwordNotice->sizeHint().height());
    if (!m_compact)
        return;
    m_filterScroll->resize(m_filterScroll->width(),
                           std::max(0, client.height() - m_filterScroll->y()));
    // The setup panel over the grid, cut to the client area, never below its least size.
    const QSize setup = m_setupSize.boundedTo(client).expandedTo(m_setup->minimumSizeHint());
    m_setup->setGeometry(std::clamp(m_grid->x(), 0, std::max(0, client.width() - setup.width())),
                         std::clamp(m_grid->y(), 0, std::max(0, client.height() - setup.height())),
                         setup.width(), setup.height());
}

} // namespace spotmira
