#include "app/live_plot.h"

#include <QCoreApplication>
#include <QSharedPointer>
#include <cmath>
#include <cstdlib>
#include <qcustomplot.h>

LivePlot::LivePlot(QCustomPlot *chart) : plot(chart)
{
    QCPGraph *graph = plot->addGraph();
    graph->setPen(QPen(Qt::blue));
    graph->setBrush(QBrush(QColor(255, 255, 0, 255)));
    graph->setName(QCoreApplication::translate("LivePlot", "曲线"));

    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeFormat(QStringLiteral("mm:ss"));
    // Keys are seconds since the chart started, not a calendar time: read them in UTC so a
    // time zone with a half-hour offset does not shift the minutes.
    ticker->setDateTimeSpec(Qt::UTC);
    plot->xAxis->setTicker(ticker);
    plot->yAxis->setRange(-1.2, 1.2);
}

bool LivePlot::advance(double key)
{
    if (key - lastPointKey <= MIN_POINT_GAP)
        return false;

    // rand() reaches RAND_MAX, which is 32767 only on some C libraries; scale by it so the
    // noise term stays within one sine amplitude everywhere.
    const double noise = double(std::rand()) / RAND_MAX;
    const double value = std::sin(key) + noise * std::sin(key / 0.3843);
    QCPGraph *graph = plot->graph(0);
    graph->addData(key, value);
    // Keep one second beyond the left edge so the curve still reaches it.
    graph->data()->removeBefore(key - WINDOW_SECONDS - 1.0);
    graph->rescaleValueAxis(false);
    lastPointKey = key;

    plot->xAxis->setRange(key - WINDOW_SECONDS, key);
    plot->replot();
    return true;
}
