// The strip chart: when points are added, the visible window, bounded memory, and no redraw
// without something new to show.
#include <QtTest>
#include <qcustomplot.h>

#include "app/live_plot.h"

class LivePlotTest : public QObject {
    Q_OBJECT
private slots:
    void pointsAndWindow();
    void memoryStaysBounded();
};

void LivePlotTest::pointsAndWindow()
{
    QCustomPlot chart;
    LivePlot plot(&chart);
    int replots = 0;
    connect(&chart, &QCustomPlot::afterReplot, [&] { ++replots; });
    QCPGraph *graph = chart.graph(0);
    QCOMPARE(graph->name(), QString::fromUtf8("曲线"));
    QCOMPARE(graph->brush().color(), QColor(255, 255, 0, 255));
    QCOMPARE(chart.yAxis->range(), QCPRange(-1.2, 1.2));

    struct Tick { double key; bool adds; };
    const Tick ticks[] = {{0.0, false}, {0.02, false}, {0.021, true}, {0.035, false},
                          {0.05, true}, {3.0, true}, {12.5, true}, {12.5, false}};
    int points = 0;
    double lastKey = 0;
    for (const Tick &t : ticks) {
        const int before = replots;
        QCOMPARE(plot.advance(t.key), t.adds);
        points += t.adds;
        QCOMPARE(graph->dataCount() > 0, points > 0);
        QCOMPARE(replots - before, t.adds ? 1 : 0);
        if (t.adds) {
            lastKey = t.key;
            QCOMPARE(chart.xAxis->range().upper, t.key);
            QCOMPARE(chart.xAxis->range().size(), 8.0);
            QCOMPARE((graph->data()->constEnd() - 1)->key, t.key);
            QVERIFY(chart.yAxis->range() != QCPRange(-1.2, 1.2));  // replaced by the rescale
        }
    }
    QCOMPARE(chart.xAxis->range().upper, lastKey);
}

void LivePlotTest::memoryStaysBounded()
{
    QCustomPlot chart;
    LivePlot plot(&chart);
    double key = 0;
    const double step = 0.25;  // coarse: every point costs a redraw
    for (int i = 0; i < 400; ++i)  // 100 s
        QVERIFY(plot.advance(key += step));
    QCPGraph *graph = chart.graph(0);
    QVERIFY(graph->dataCount() <= int((LivePlot::WINDOW_SECONDS + 1.0) / step) + 1);
    // The curve still reaches the left edge of the window.
    QVERIFY(graph->data()->constBegin()->key <= key - LivePlot::WINDOW_SECONDS);
    const QCPRange values = chart.yAxis->range();
    QVERIFY(values.lower >= -2.0 && values.upper <= 2.0);  // sine plus noise of at most one
}

QTEST_MAIN(LivePlotTest)
#include "test_live_plot.moc"
