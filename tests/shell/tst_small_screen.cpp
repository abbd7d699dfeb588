// The main window on a small screen: run on an offscreen screen of 1280 x 720, and of
// 1366 x 768 at QT_SCALE_FACTOR=1.5 (see CMakeLists.txt).
#include "shell/main_window.h"
#include "support/window_test.h"
#include "view/grid_layout.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// What a user reads or works: every control but the containers around them.
bool isControl(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) ||
           qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget) ||
           qobject_cast<const QScrollBar *>(widget) || qobject_cast<const QLabel *>(widget) ||
           widget->inherits("QProgressBar") || widget->objectName().startsWith(u"Shape");
}

// The control shows at its corners and middle: nothing covers it, and no edge of a panel or
// of the window cuts it off.
QString coveredAt(const QWidget &client, const QWidget *control)
{
    const QRect r = control->rect().adjusted(1, 1, -2, -2);
    for (const QPoint &p :
         {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), r.center()}) {
        const QPoint at = control->mapTo(&client, p);
        if (!client.rect().contains(at))
            return QStringLiteral("outside the window at %1,%2").arg(at.x()).arg(at.y());
        const QWidget *top = client.childAt(at);
        if (top != control && !control->isAncestorOf(top))
            return QStringLiteral("covered by %1 at %2,%3")
                .arg(top ? top->objectName() + QLatin1Char(' ') + top->metaObject()->className()
                         : QStringLiteral("nothing"))
                .arg(at.x())
                .arg(at.y());
    }
    return {};
}

} // namespace

class TestSmallScreen : public QObject, public WindowTest {
    Q_OBJECT
public:
    TestSmallScreen()
        : WindowTest({.now = QDateTime(QDate(2026, 12, 15), QTime(10, 0, 30), Qt::UTC),
                      .testRunsTicks = false})
    {
    }

private:
    std::unique_ptr<MainWindow> started() { return start({QStringLiteral("/mycall=Q1ABC")}); }

    // Every control the panel shows can be brought into sight and is then inside the window
    // and uncovered.
    static void checkControls(MainWindow &window, const char *panelName)
    {
        QWidget &client = *window.centralWidget();
        auto *scroll = control<QScrollArea>(window, "filterScroll");
        for (QWidget *child :
             control(window, panelName)
                 ->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!isControl(child) || child->isWindow() || !child->isVisibleTo(&window))
                continue;
            if (scroll && scroll->isAncestorOf(child)) {
                // The whole control, not only its text cursor as ensureWidgetVisible would.
                const QPoint middle = child->mapTo(scroll->widget(), child->rect().center());
                scroll->ensureVisible(middle.x(), middle.y(), child->width() / 2 + 2,
                                      child->height() / 2 + 2);
            }
            const QString problem = coveredAt(client, child);
            QVERIFY2(problem.isEmpty(),
                     qPrintable(child->objectName() + QLatin1Char(' ') + child->accessibleName() +
                                QStringLiteral(": ") + problem));
        }
    }

private slots:
    void init() { QVERIFY(enterFreshFolder(m_dir)); }

    void windowFitsTheScreen()
    {
        auto window = started();
        QVERIFY(window);
        const QRect available = window->screen()->availableGeometry();
        // A first start: the stored default place, inside the screen.
        QVERIFY2(available.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                .arg(window->x())
                                .arg(window->y())
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
        QVERIFY(window->minimumWidth() <= available.width());
        QVERIFY(window->minimumHeight() <= available.height());

        // What start-up and e-mail sending show at times.
        for (const char *optional :
             {"Button5", "Button15", "Button16", "Shape1", "Label18", "Edit25"})
            control(*window, optional)->show();

        // At its smallest and filling the screen, every control can be reached: those of the
        // all-bands layout, and those of a VHF band with every option that shows more.
        const QSize sizes[] = {window->minimumSize(),
                               available.size() -
                                   (window->frameGeometry().size() - window->size())};
        for (const QSize size : sizes) {
            window->resize(size);
            QTRY_COMPARE(window->size(), size);
            checkControls(*window, "topBar");
            checkControls(*window, "filterColumn");
            auto *band = control<QComboBox>(*window, "ComboBox1");
            band->setCurrentText(QStringLiteral("6"));
            for (const char *box : {"CheckBox4", "CheckBox5", "CheckBox8"})
                control<QAbstractButton>(*window, box)->setChecked(true);
            checkControls(*window, "filterColumn");
            band->setCurrentText(QStringLiteral("All"));
            const QWidget *status = control(*window, "StatusLine");
            QVERIFY(window->rect().contains(
                QRect(status->mapTo(window.get(), QPoint(0, 0)), status->size())));

            // Every heading of the all-bands grid scrolls into sight, none under a scroll bar.
            auto *grid = control<SpotGrid>(*window, "XStringGrid1");
            QCOMPARE(grid->cells()->columnCount(), allBandsCaptions().size());
            for (int column = 0; column < grid->cells()->columnCount(); ++column) {
                const QModelIndex index = grid->cells()->index(0, column);
                grid->scrollTo(index);
                QApplication::processEvents();
                const QRect heading = grid->headingRow()->visualRect(index);
                QVERIFY2(grid->headingRow()->viewport()->rect().contains(heading),
                         qPrintable(grid->cells()->row(0).value(column)));
                QVERIFY(grid->viewport()->rect().contains(grid->visualRect(index)));
            }
            QVERIFY(grid->geometry().bottom() < window->centralWidget()->height());

            // The setup panel opens inside the window with all its controls in sight.
            control<QAbstractButton>(*window, "Button9")->click();
            QVERIFY(control(*window, "Panel1")->isVisible());
            for (QWidget *child : control(*window, "Panel1")->findChildren<QWidget *>()) {
                if (child->isVisible() && isControl(child) && !qobject_cast<QScrollBar *>(child) &&
                    !child->parentWidget()->inherits("QComboBox")) {
                    const QString problem = coveredAt(*window->centralWidget(), child);
                    QVERIFY2(problem.isEmpty(),
                             qPrintable(child->objectName() + QLatin1Char(' ') + problem));
                }
            }
            control<QAbstractButton>(*window, "Button7")->click();
            QVERIFY(!control(*window, "Panel1")->isVisible());
        }
        window->close();
    }
};

QTEST_MAIN(TestSmallScreen)
#include "tst_small_screen.moc"
