#include "view/metric_layout.h"

#include <QtTest>

using namespace spotmira;

class TestMetricLayout : public QObject {
    Q_OBJECT
private slots:
    // Two controls side by side (a caption placed by its corner and a box) and one below
    // both, for captions of growing width and fonts of growing size.
    void arrangementKept_data()
    {
        QTest::addColumn<int>("captionWidth");
        QTest::addColumn<double>("scale");
        QTest::newRow("design font, caption fits") << 30 << 1.0;
        QTest::newRow("design font, long caption") << 90 << 1.0;
        QTest::newRow("larger font") << 40 << 1.5;
        QTest::newRow("twice the font, long caption") << 150 << 2.0;
    }

    void arrangementKept()
    {
        QFETCH(int, captionWidth);
        QFETCH(double, scale);
        const QList<MetricItem> items = {
            {QRect(8, 5, 0, 0), QSize(captionWidth, 15), true}, // caption
            {QRect(50, 2, 60, 21), QSize(40, 22), false},       // box beside it
            {QRect(8, 30, 102, 17), QSize(60, 20), false},      // button below both
            {QRect(112, 2, 40, 21), QSize(10, 10), false},      // box right of the box
        };
        const MetricLayout layout(items, scale, scale);
        const QRect caption = layout.place(0);
        const QRect box = layout.place(1);
        const QRect below = layout.place(2);
        const QRect right = layout.place(3);
        QVERIFY(caption.width() >= captionWidth);
        QVERIFY(caption.right() < box.left());
        QVERIFY(box.right() < right.left());
        QVERIFY(box.width() >= std::lround(60 * scale));
        QVERIFY(below.top() > box.bottom() && below.top() > caption.bottom());
        QVERIFY(below.height() >= 20);
        QCOMPARE(layout.at(QPoint(8, 0)).x(), caption.left());
        QVERIFY(layout.extent().x() >= right.right());
    }

    // A place that overlaps its neighbour by a pixel, as hand-drawn forms do, is kept apart.
    void touchingPlacesSeparated()
    {
        const MetricLayout layout({{QRect(0, 16, 73, 21), QSize(80, 24), false},
                                   {QRect(0, 36, 73, 21), QSize(80, 24), false}},
                                  1.2, 1.2);
        QVERIFY(!layout.place(0).intersects(layout.place(1)));
        QVERIFY(layout.place(0).height() >= 24);
    }

    // Positions not in the list follow the mapping between the listed ones.
    void anchorsFollow()
    {
        const MetricLayout layout({{QRect(0, 0, 100, 10), QSize(300, 10), false}}, 1.0, 1.0);
        QCOMPARE(layout.x(100), 300);
        QCOMPARE(layout.x(110), 310);
        QCOMPARE(layout.size(QSize(10, 10), QSize(5, 20)), QSize(10, 20));
    }
};

QTEST_GUILESS_MAIN(TestMetricLayout)
#include "tst_metric_layout.moc"
