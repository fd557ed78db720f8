// SPDX-License-Identifier: GPL-2.0-or-later
// The strip chart: when points are added, the visible window, bounded memory, and no redraw
// without something new to show.
#include <QTest>
#include <qcustomplot.h>

#include "app/live_plot.h"

class LivePlotTest : public QObject {
    Q_OBJECT
private slots:
    void pointsAndWindow();
    void memoryStaysBounded();
    void tickLabelsAreMinutesAndSeconds();
    void fillRunsFromCurveToZero();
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

// The key axis reads seconds as a UTC clock's minutes and seconds, negative keys (the first
// eight seconds) and keys past an hour included.
void LivePlotTest::tickLabelsAreMinutesAndSeconds()
{
    for (const double key : {0.05, 12.5, 3725.0}) {
        QCustomPlot chart;
        chart.resize(400, 200);
        LivePlot plot(&chart);
        QVERIFY(plot.advance(key));
        const QVector<double> ticks = chart.xAxis->tickVector();
        const QVector<QString> labels = chart.xAxis->tickVectorLabels();
        QVERIFY(ticks.size() >= 3);
        QCOMPARE(labels.size(), ticks.size());
        for (int i = 0; i < ticks.size(); ++i) {
            const QString clock = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(ticks[i] * 1000)), Qt::UTC)
                                      .toString(QStringLiteral("mm:ss"));
            QCOMPARE(labels[i], clock);
        }
    }
}


// The fill covers every pixel column between the curve and the zero line, on both sides of
// zero, and nothing beyond the curve. The curve rises from -1 to +1 across the window.
void LivePlotTest::fillRunsFromCurveToZero()
{
    QCustomPlot chart;
    chart.resize(400, 200);
    LivePlot plot(&chart);
    QCPGraph *graph = chart.graph(0);
    graph->setPen(Qt::NoPen);  // only the fill is judged
    for (int i = 0; i <= 80; ++i)
        graph->addData(i * 0.1, -1.0 + i * 0.025);
    chart.xAxis->setRange(0.0, 8.0);
    chart.yAxis->setRange(-1.2, 1.2);
    chart.replot();
    const QImage image = chart.toPixmap(400, 200).toImage();

    const QColor fill(255, 255, 0);
    auto isFill = [&](double key, double value) {
        const int x = int(chart.xAxis->coordToPixel(key));
        const int y = int(chart.yAxis->coordToPixel(value));
        return image.pixelColor(x, y) == fill;
    };
    struct Probe { double key; double value; bool filled; };
    const Probe probes[] = {
        {1.0, -0.5, true},  {1.0, -0.9, false}, {1.0, 0.3, false},  // curve at -0.75
        {7.0, 0.5, true},   {7.0, 0.9, false},  {7.0, -0.3, false},  // curve at +0.75
    };
    for (const Probe &p : probes)
        QVERIFY2(isFill(p.key, p.value) == p.filled,
                 qPrintable(QStringLiteral("key %1 value %2").arg(p.key).arg(p.value)));
    // No column left out between the points: every column at a value the curve passes.
    for (double key = 6.0; key < 7.9; key += 0.01)
        QVERIFY2(isFill(key, 0.3), qPrintable(QStringLiteral("gap at key %1").arg(key)));
}

QTEST_MAIN(LivePlotTest)
#include "test_live_plot.moc"
