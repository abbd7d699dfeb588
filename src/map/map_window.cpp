/*
 * Shows the spots' paths in a window of their own, with pan, zoom, hover and click.
 * MapWindow::rebuild turns the refresh's input and the controls into the state of the view's scene
 * and calls sceneChanged when something differs. The next paint then queues a copy of the scene
 * for drawing in the background, while the last finished image stays on screen. When the new image
 * arrives, it is shown and its projection goes back into the scene, where hover and clicks look
 * for paths. The counter m_newest ties this together: a drawing whose number is no longer the
 * newest is dropped.
 */
#include "map/map_window.h"

#include "settings/setting_keys.h"
#include "settings/settings_store.h"
#include "view/controls.h"
#include "view/grid_layout.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace spotmira {

namespace {

constexpr double HitTolerance = 4;
constexpr QSize DefaultSize(900, 520);
// One wheel notch (120 eighths of a degree) or one key press magnifies by this much.
constexpr double ZoomStep = 1.25;
// An arrow key moves the map by this share of its widget.
constexpr double PanStep = 0.1;
// The zoom of each projection, as the key table names it.
constexpr std::array<const char16_t *, 2> ZoomKeys = {u"WSPRMapZoomWorld", u"WSPRMapZoomAzimuthal"};

} // namespace

// Places the map's frame without hiding the owner where it can: to its right, else to its left,
// else over `cover`. For example, with a screen 1920 wide from 0, an owner covering 0 to 1199 and
// a minimum width of 600, the right side has 1919 - 1199 = 720 columns, so a wanted width of 900
// becomes 720, starting at 1200.
QRect mapWindowFrame(const QRect &available, const QRect &owner, const QRect &cover,
                     const QSize &wanted, const QSize &minimum)
{
    const int height = std::min(wanted.height(), available.height());
    const auto beside = [&](int left, int width) {
        // The top follows the owner's, but moves up when the map would run off the bottom: on a
        // screen 1080 high, a map 520 high starts at 560 at the lowest. The height was cut to the
        // screen's before, so the upper bound never falls below the lower one, which std::clamp
        // requires.
        const int top =
            std::clamp(owner.top(), available.top(), available.top() + available.height() - height);
        return QRect(left, top, width, height);
    };
    const int rightRoom = available.right() - owner.right();
    const int leftRoom = owner.left() - available.left();
    if (rightRoom >= minimum.width() && height >= minimum.height())
        return beside(owner.right() + 1, std::min(wanted.width(), rightRoom));
    if (leftRoom >= minimum.width() && height >= minimum.height()) {
        const int width = std::min(wanted.width(), leftRoom);
        return beside(owner.left() - width, width);
    }
    // The last resort ignores the minimum size. A cover that is null or lies off this screen gives
    // an empty intersection, and the whole available area is used.
    QRect area = cover & available;
    if (area.isEmpty())
        area = available;
    return QRect(area.topLeft(), wanted.boundedTo(area.size()));
}

MapView::MapView(QWidget *parent) : QWidget(parent), m_drawing(m_jobs.newLane())
{
    setObjectName(QStringLiteral("MapView"));
    // Without tracking, Qt reports mouse moves only while a button is held, and hovering would
    // find no path.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(300, 200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

MapView::~MapView()
{
    // A drawing sees a newer request and stops; the jobs then end before the scene goes.
    ++*m_newest;
}

// Has to follow each scene change that shows in the image: the raised m_changes makes the next
// paint's key differ, which asks for a new image. update() alone would paint the old one again.
// The highlight is painted over the image, so hovering needs only update().
void MapView::sceneChanged(bool)
{
    ++m_changes;
    ++m_repaintsAsked;
    update();
}

void MapView::requestFrame()
{
    // Size and pixel ratio are part of the key, so a resize or a move to a screen of another ratio
    // asks for a new image without a call to sceneChanged.
    const FrameKey key{m_changes, size(), devicePixelRatioF()};
    if (key == m_requested)
        return;
    // Noted before the drawing is done, so that further paints of the same state do not queue it
    // again.
    m_requested = key;
    const quint64 id = ++*m_newest;
    // The job owns this copy, so the window thread can go on changing m_scene while it draws.
    MapScene copy = m_scene;
    copy.setHighlighted(-1);
    // The job holds the counter by shared pointer and reads it without touching the view. If
    // request 7 is being drawn when request 8 is made, the counter reads 8, and the stop function
    // of 7 returns true from then on.
    const std::shared_ptr<std::atomic<quint64>> newest = m_newest;
    copy.setStop([newest, id] { return newest->load() != id; });
    m_drawing.queue([this, copy = std::move(copy), key, id, newest,
                     font = font()](const std::atomic_bool &) -> BackgroundJobs::Continuation {
        // Superseded while it waited: the newer one is drawn instead.
        if (newest->load() != id)
            return {};
        QImage image = copy.image(key.size, key.ratio, font);
        if (image.isNull())
            return {};
        // This part changes m_scene and calls update(), so it has to run in the window thread. It
        // checks the number once more, because a newer request may have come after the image was
        // finished; adopting the old result would then put an outdated image on screen.
        return [this, copy, key, id, image = std::move(image)] {
            if (m_newest->load() != id)
                return;
            // Hover and clicks find paths by the projection made with the image.
            m_scene.adoptProjection(copy);
            m_frame = image;
            m_shownKey = key;
            ++m_framesShown;
            update();
        };
    });
}

QPointF MapView::pointOf(GeoPoint place) const
{
    return m_scene.transformFor(size()).map(m_scene.projection().forward(place));
}

// Sets the zoom without a signal, for callers that look after the remembered zoom themselves.
// changeZoom is the way for the user's own zooming and panning: it also emits zoomChanged, from
// which MapWindow remembers the zoom of the current projection.
void MapView::setZoom(const MapZoom &zoom)
{
    if (zoom == m_scene.zoom())
        return;
    m_scene.setZoom(zoom);
    sceneChanged(true);
}

void MapView::changeZoom(const MapZoom &zoom)
{
    if (zoom == m_scene.zoom())
        return;
    setZoom(zoom);
    emit zoomChanged(zoom);
}

// Zooms about the middle of the widget, as a key press has no position of its own. The transform
// passed on is that of the whole frame, not the zoomed one.
void MapView::zoomBy(double factor)
{
    const QPointF centre(width() / 2.0, height() / 2.0);
    changeZoom(m_scene.zoom().zoomedAt(centre, factor, m_scene.fitFor(size()), size()));
}

// Without paths there is no box to fit, and the whole frame is shown.
void MapView::fitToSpots()
{
    const std::optional<QRectF> box = m_scene.spotsBox();
    changeZoom(box ? m_scene.zoom().fitting(*box, m_scene.fitFor(size()), size())
                   : MapZoom(m_scene.projection().frame()));
}

void MapView::paintEvent(QPaintEvent *)
{
    requestFrame();
    QPainter painter(this);
    // Until the image of this state is ready, the one before stays: no blank flash.
    if (m_frame.isNull())
        painter.fillRect(rect(), QColor(245, 245, 245));
    else
        painter.drawImage(0, 0, m_frame);
    // The highlight is placed by the scene's current zoom and the widget's current size. Over an
    // image of an earlier state it would lie beside its path, so it waits until the shown image is
    // the requested one.
    if (m_shownKey == m_requested)
        m_scene.paintHighlight(painter, size());
}

// A held left button becomes a drag only after the platform's drag distance; until then, and
// without a button, the move counts as hovering. With a distance of 10, a press at (100, 100) and
// a move to (106, 104) gives 6 + 4 = 10 and starts the drag. As m_dragFrom starts at the press,
// the first pan covers the whole (6, 4) and the map does not lag behind the mouse.
void MapView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressedAt && (event->buttons() & Qt::LeftButton)) {
        if (!m_dragging && (event->position() - *m_pressedAt).manhattanLength() >=
                               QApplication::startDragDistance()) {
            m_dragging = true;
            m_dragFrom = *m_pressedAt;
            setCursor(Qt::ClosedHandCursor);
            QToolTip::hideText();
        }
        if (m_dragging) {
            changeZoom(m_scene.zoom().pannedBy(event->position() - m_dragFrom,
                                               m_scene.fitFor(size()), size()));
            // Each pan is measured from the last position, because the zoom it applies to already
            // holds the earlier ones.
            m_dragFrom = event->position();
            return;
        }
    }
    const int index = m_scene.spotAt(event->position(), size(), HitTolerance);
    // Repaint only when the path under the mouse changes: a full map costs tens of ms.
    if (index != m_scene.highlighted()) {
        m_scene.setHighlighted(index);
        update();
    }
    if (index < 0)
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(),
                           m_scene.spots().at(index).description(), this);
}

void MapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressedAt = event->position();
    m_dragging = false;
}

void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressedAt)
        return;
    // Kept before the reset below, which has to happen for drags and clicks alike.
    const bool dragged = m_dragging;
    m_pressedAt.reset();
    m_dragging = false;
    unsetCursor();
    // A drag pans; only a click selects the path under the mouse.
    if (dragged)
        return;
    const int index = m_scene.spotAt(event->position(), size(), HitTolerance);
    if (index >= 0)
        emit spotClicked(index);
}

void MapView::wheelEvent(QWheelEvent *event)
{
    const int eighths = event->angleDelta().y();
    // A purely sideways wheel move has no vertical part; ignoring it lets the parent widget handle
    // it.
    if (eighths == 0) {
        event->ignore();
        return;
    }
    // The exponent makes the zoom follow the wheel's travel: 120 gives 1.25, 240 gives 1.25
    // squared = 1.5625, -120 gives 0.8. Fine steps from a touchpad multiply up to the same factor
    // as one whole notch.
    changeZoom(m_scene.zoom().zoomedAt(event->position(), std::pow(ZoomStep, eighths / 120.0),
                                       m_scene.fitFor(size()), size()));
    event->accept();
}

void MapView::keyPressEvent(QKeyEvent *event)
{
    const QTransform fit = m_scene.fitFor(size());
    const MapZoom &zoom = m_scene.zoom();
    // In widget pixels: a view 900 wide moves by 90 per key press, whatever the zoom.
    const double across = width() * PanStep;
    const double down = height() * PanStep;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomBy(ZoomStep);
        break;
    case Qt::Key_Minus:
        zoomBy(1 / ZoomStep);
        break;
    case Qt::Key_0:
    case Qt::Key_Home:
        changeZoom(MapZoom(m_scene.projection().frame()));
        break;
    // The arrow moves the view over the map: the map itself moves the other way.
    case Qt::Key_Left:
        changeZoom(zoom.pannedBy({across, 0}, fit, size()));
        break;
    case Qt::Key_Right:
        changeZoom(zoom.pannedBy({-across, 0}, fit, size()));
        break;
    case Qt::Key_Up:
        changeZoom(zoom.pannedBy({0, down}, fit, size()));
        break;
    case Qt::Key_Down:
        changeZoom(zoom.pannedBy({0, -down}, fit, size()));
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

// No more mouse moves arrive once the mouse has left, so the highlight has to be cleared here or
// it would stay.
void MapView::leaveEvent(QEvent *event)
{
    if (m_scene.highlighted() >= 0) {
        m_scene.setHighlighted(-1);
        update();
    }
    QWidget::leaveEvent(event);
}

// The order matters: the controls are built first, then filled from the settings, and only then
// connected. Filling them therefore neither rebuilds the map nor saves anything; the first rebuild
// comes with the first input or change of a control.
MapWindow::MapWindow(int instance, QWidget *parent)
    : QWidget(parent, Qt::Window), m_instance(instance), m_store(std::make_unique<SettingsStore>())
{
    setObjectName(QStringLiteral("MapWindow"));
    setWindowTitle(QStringLiteral("Spotmira map"));
    buildControls();
    // Read through the key table: its defaults and ranges hold here too.
    const SettingValues values = SettingValues::load(*m_store, m_instance);
    if (values.isStored(u"WSPRMapLeft")) {
        // A stored place from another screen, or a corrupt one, is brought onto the screen
        // when the window shows, once its frame is known.
        move(values.integer(u"WSPRMapLeft"), values.integer(u"WSPRMapTop"));
        resize(values.integer(u"WSPRMapWidth"), values.integer(u"WSPRMapHeight"));
    } else {
        placeBesideOwner();
    }
    m_projectionBox->setCurrentIndex(values.integer(u"WSPRMapProjection"));
    m_myGridField->setText(values.text(u"WSPRMyGrid"));
    loadZooms(values);

    connect(m_projectionBox, &QComboBox::currentIndexChanged, this, &MapWindow::rebuild);
    connect(m_myGridField, &QLineEdit::textChanged, this, &MapWindow::rebuild);
    // Typing redraws the map at once, but the grid is stored only when editing ends. That signal
    // also comes when nothing was changed, such as on Enter or loss of focus, so the text is
    // compared with the stored one before it is saved and announced.
    connect(m_myGridField, &QLineEdit::editingFinished, this, [this] {
        const QString grid = m_myGridField->text().trimmed();
        if (grid == SettingValues::load(*m_store, m_instance).text(u"WSPRMyGrid"))
            return;
        SettingValues values;
        values.setText(u"WSPRMyGrid", grid);
        values.save(*m_store, m_instance);
        emit myGridChanged();
    });
    connect(m_view, &MapView::zoomChanged, this,
            [this](const MapZoom &zoom) { m_zooms[projectionIndex()] = zoom; });
    connect(m_fitButton, &QPushButton::clicked, m_view, &MapView::fitToSpots);
    connect(m_wholeButton, &QPushButton::clicked, m_view, [this] {
        // setZoom emits no zoomChanged, so the remembered zoom can be cleared rather than set to
        // the whole frame. A cleared one is stored as an empty text.
        m_view->setZoom(MapZoom(m_view->scene().projection().frame()));
        m_zooms[projectionIndex()].reset();
    });
    connect(m_view, &MapView::spotClicked, this, [this](int index) {
        const MapSpot &spot = m_view->scene().spots().at(index);
        // Paths that no grid cell shows have row -1, and a click on them selects nothing.
        if (spot.gridRow >= 0)
            emit gridCellClicked(spot.gridColumn, spot.gridRow);
    });
}

// Defined where SettingsStore is a complete type, which deleting it through the unique_ptr needs.
MapWindow::~MapWindow() = default;

// Index into m_zooms and ZoomKeys: 0 for the world map, 1 for the azimuthal one. A box without a
// selection reports -1, which becomes 0 and stays inside the arrays.
int MapWindow::projectionIndex() const
{
    return m_projectionBox->currentIndex() == 1 ? 1 : 0;
}

// Each zoom is read against the frame of its own projection, in the order of ZoomKeys. The
// azimuthal frame is taken at a default centre although the zoom is later used with the user's, so
// this counts on a frame that does not depend on the centre.
void MapWindow::loadZooms(const SettingValues &values)
{
    const std::array<QRectF, 2> frames = {MapProjection::world().frame(),
                                          MapProjection::azimuthal(GeoPoint{}).frame()};
    for (std::size_t i = 0; i < ZoomKeys.size(); ++i)
        m_zooms[i] = MapZoom::fromText(frames[i], values.text(ZoomKeys[i]));
}

void MapWindow::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QHBoxLayout;
    layout->addLayout(bar);

    auto *projectionCaption = new QLabel(QStringLiteral("Projection"), this);
    bar->addWidget(projectionCaption);
    m_projectionBox = new QComboBox(this);
    projectionCaption->setBuddy(m_projectionBox);
    m_projectionBox->setObjectName(QStringLiteral("MapProjection"));
    // The order of the items is a stored format: the index is saved as WSPRMapProjection, and
    // rebuild takes 1 for azimuthal.
    m_projectionBox->addItems({QStringLiteral("World"), QStringLiteral("Azimuthal")});
    m_projectionBox->setToolTip(
        QStringLiteral("World map, or azimuthal equidistant map centred on your grid "
                       "(range rings every 2000 km, bearings every 30 degrees)"));
    bar->addWidget(m_projectionBox);

    bar->addSpacing(12);
    auto *gridCaption = new QLabel(QStringLiteral("My grid"), this);
    bar->addWidget(gridCaption);
    m_myGridField = new QLineEdit(this);
    gridCaption->setBuddy(m_myGridField);
    m_myGridField->setObjectName(QStringLiteral("MyGrid"));
    m_myGridField->setMaxLength(6);
    m_myGridField->setFixedWidth(70);
    m_myGridField->setToolTip(QStringLiteral(
        "Your Maidenhead locator (4 or 6 characters); empty: the grid of your own spots"));
    bar->addWidget(m_myGridField);

    bar->addSpacing(12);
    m_fitButton = new QPushButton(QStringLiteral("Fit to spots"), this);
    m_fitButton->setObjectName(QStringLiteral("MapFitSpots"));
    m_fitButton->setToolTip(QStringLiteral(
        "Zoom in on the shown paths. On the map: wheel or + and - zoom, a drag or the arrow "
        "keys move it, 0 shows the whole map"));
    bar->addWidget(m_fitButton);
    m_wholeButton = new QPushButton(QStringLiteral("Whole map"), this);
    m_wholeButton->setObjectName(QStringLiteral("MapWholeMap"));
    m_wholeButton->setToolTip(QStringLiteral("Show the whole map again"));
    bar->addWidget(m_wholeButton);

    bar->addSpacing(12);
    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("MapCount"));
    bar->addWidget(m_countLabel);
    m_notPlacedLabel = new QLabel(this);
    m_notPlacedLabel->setObjectName(QStringLiteral("NotPlaced"));
    m_notPlacedLabel->setToolTip(QStringLiteral("Spots whose grid is not a valid locator"));
    bar->addWidget(m_notPlacedLabel);
    bar->addStretch(1);
    m_pathsLabel = new QLabel(this);
    m_pathsLabel->setObjectName(QStringLiteral("MapPathsCaption"));
    m_pathsLabel->hide();
    bar->addWidget(m_pathsLabel);
    m_viewSpotsButton = new QPushButton(QStringLiteral("Show spots"), this);
    m_viewSpotsButton->setObjectName(QStringLiteral("MapShowSpots"));
    m_viewSpotsButton->setToolTip(QStringLiteral("Show the spots of the current view again"));
    m_viewSpotsButton->hide();
    connect(m_viewSpotsButton, &QPushButton::clicked, this, &MapWindow::showViewSpots);
    bar->addWidget(m_viewSpotsButton);

    m_view = new MapView(this);
    m_view->setAccessibleName(QStringLiteral("Spot map"));
    m_view->setAccessibleDescription(
        QStringLiteral("The spots' paths; hover a path for its spot, click it to select its row"));
    layout->addWidget(m_view, 1);
    // Named here: the main window named its controls before this window existed.
    controls::nameForAccessibility(this);
}

void MapWindow::placeBesideOwner()
{
    resize(DefaultSize);
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible()) {
        move(60, 60);
        return;
    }
    // The window manager's frame is not known before the map is shown: take the owner's.
    const QRect frame = owner->frameGeometry();
    const QRect inner = owner->geometry();
    // Sizes are compared as frames, so these margins are added to the wanted and minimum sizes and
    // taken off again for resize(), which sets the size without the frame. With borders of 8 on
    // both sides, 900 is asked for as 916 and comes back as 900 when there is room.
    const QMargins decoration(inner.left() - frame.left(), inner.top() - frame.top(),
                              frame.right() - inner.right(), frame.bottom() - inner.bottom());
    // The grid (its form name) is the one part of the main window the map may hide.
    QRect cover;
    if (const auto *grid = owner->findChild<QWidget *>(QStringLiteral("XStringGrid1")))
        cover = QRect(grid->mapToGlobal(QPoint(0, 0)), grid->size());
    const QRect placed =
        mapWindowFrame(owner->screen()->availableGeometry(), frame, cover,
                       DefaultSize.grownBy(decoration), minimumSizeHint().grownBy(decoration));
    resize(placed.size().shrunkBy(decoration));
    // A window's position is its frame's.
    move(placed.topLeft());
}

void MapWindow::setInput(const MapInput &input)
{
    m_input = input;
    rebuild();
}

// Replaces the view's spots by the given paths until showViewSpots is called. Refreshes in between
// still store their input, so the return shows the newest spots and not those from before.
void MapWindow::showPaths(const QString &caption, const QVector<MapSpot> &paths,
                          const QVector<GeoPoint> &marks)
{
    m_pathsShown = true;
    m_paths = paths;
    m_marks = marks;
    m_pathsLabel->setText(caption);
    m_pathsLabel->show();
    m_viewSpotsButton->show();
    rebuild();
}

void MapWindow::showViewSpots()
{
    m_pathsShown = false;
    m_paths.clear();
    m_marks.clear();
    m_pathsLabel->hide();
    m_viewSpotsButton->hide();
    rebuild();
}

// Brings the scene in line with the input, the controls and any paths shown instead, and asks for
// one repaint at most. A typed grid that is no locator, even a half-typed one, gives way to the
// grid of the user's own spots.
void MapWindow::rebuild()
{
    MapSpots spots = mapSpots(m_input);
    if (m_pathsShown)
        spots = {m_paths, 0};
    std::optional<GeoPoint> home = locatorCentre(m_myGridField->text().trimmed());
    if (!home)
        home = ownStationGrid(m_input);

    MapScene &scene = m_view->scene();
    const bool azimuthal = m_projectionBox->currentIndex() == 1;
    // Without a grid of the user's the azimuthal map is centred on 0 N 0 E.
    const MapProjection projection =
        azimuthal ? MapProjection::azimuthal(home.value_or(GeoPoint{})) : MapProjection::world();
    const bool projectionChanged = projection.kind() != scene.projection().kind() ||
                                   projection.centre().lat != scene.projection().centre().lat ||
                                   projection.centre().lon != scene.projection().centre().lon;
    if (projectionChanged) {
        scene.setProjection(projection);
        // A new projection shows the whole frame, so the zoom remembered for it is put back. This
        // also covers an azimuthal map whose centre moved with the user's grid. It goes to the
        // scene directly, as sceneChanged follows below.
        if (const std::optional<MapZoom> &zoom = m_zooms[projectionIndex()])
            scene.setZoom(*zoom);
    }
    // Called on its own and not inside the condition below, where a changed projection would
    // short-circuit it and leave the old spots in the scene.
    const bool spotsChanged = scene.setSpots(
        spots.spots,
        m_input.allBands && !m_pathsShown ? MapScene::Colouring::Band : MapScene::Colouring::Snr,
        allBandsCaptions());
    const QVector<GeoPoint> marks = m_pathsShown ? m_marks : QVector<GeoPoint>();
    // Compared before the setters run, as afterwards nothing would differ. On the world map this
    // is what notices a new home, since its projection stays the same.
    const bool placesChanged = scene.home() != home || scene.marks() != marks;
    scene.setHome(home);
    scene.setMarks(marks);
    // A refresh that leaves the map as it was costs no repaint: a full map takes tens of ms.
    if (projectionChanged || spotsChanged || placesChanged)
        m_view->sceneChanged(projectionChanged);

    m_countLabel->setText(QStringLiteral("%1 spots").arg(spots.spots.size()));
    m_notPlacedLabel->setText(spots.notPlaced ? QStringLiteral("%1 not placed").arg(spots.notPlaced)
                                              : QString());
    m_notPlacedLabel->setVisible(spots.notPlaced > 0);
}

// Position and size follow Qt's own pairing: x() and y() include the frame as move() does, width()
// and height() leave it out as resize() does. The constructor can thus hand the stored values
// straight back. Runs at each hide, which closing the window brings about too.
void MapWindow::savePlacement()
{
    SettingValues values;
    values.setInteger(u"WSPRMapLeft", x());
    values.setInteger(u"WSPRMapTop", y());
    values.setInteger(u"WSPRMapWidth", width());
    values.setInteger(u"WSPRMapHeight", height());
    values.setInteger(u"WSPRMapProjection", m_projectionBox->currentIndex());
    values.setText(u"WSPRMyGrid", m_myGridField->text().trimmed());
    for (std::size_t i = 0; i < ZoomKeys.size(); ++i)
        values.setText(ZoomKeys[i], m_zooms[i] ? m_zooms[i]->toText() : QString());
    values.save(*m_store, m_instance);
    m_store->sync();
}

// Brings a window that lies partly or wholly off the available area back onto it. If its centre is
// on no screen, as after a monitor was removed, the primary screen is taken.
void MapWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QScreen *screen = QGuiApplication::screenAt(frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect frame = frameGeometry();
    const QSize decoration = frame.size() - size();
    const QRect place = controls::fittedInside(frame, controls::availableArea(*screen));
    if (place == frame)
        return;
    // fittedInside worked on the frame, so the decoration comes off before the resize. The minimum
    // size wins over the fit, so on a very small screen the window may still reach beyond the
    // area.
    resize((place.size() - decoration).expandedTo(minimumSizeHint()));
    // A window's position is its frame's.
    move(place.topLeft());
}

void MapWindow::hideEvent(QHideEvent *event)
{
    savePlacement();
    QWidget::hideEvent(event);
}

} // namespace spotmira
