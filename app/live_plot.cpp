#include "app/live_plot.h"

#include <QCoreApplication>
#include <QSharedPointer>
#include <cmath>
#include <cstdlib>
#include <qcustomplot.h>

namespace {

// The date-time ticker's steps and "mm:ss" labels (keys in seconds, read as UTC), made
// without a QDateTime for every label of every frame: that ticker alone took a fifth of the
// chart's drawing time.
class MinuteSecondTicker : public QCPAxisTicker {
protected:
    double getTickStep(const QCPRange &range) override
    {
        const double approximate = range.size() / (mTickCount + 1e-10);
        if (approximate < 1.0)
            return QCPAxisTicker::getTickStep(range);
        // The date-time ticker's steps up to an hour, in seconds.
        static const QVector<double> steps{1, 2.5, 5, 10, 15, 30, 60, 150, 300, 600, 900, 1800, 3600};
        return pickClosest(approximate, steps);
    }

    QString getTickLabel(double tick, const QLocale &, QChar, int) override
    {
        const qint64 second = qint64(std::floor(tick));
        const qint64 inHour = ((second % 3600) + 3600) % 3600;
        return QStringLiteral("%1:%2").arg(inHour / 60, 2, 10, QLatin1Char('0'))
                                      .arg(inHour % 60, 2, 10, QLatin1Char('0'));
    }
};

}  // namespace

LivePlot::LivePlot(QCustomPlot *chart) : plot(chart)
{
    QCPGraph *graph = plot->addGraph();
    graph->setPen(QPen(Qt::blue));
    graph->setBrush(QBrush(QColor(255, 255, 0, 255)));
    // The antialiased line is drawn over the fill's edge, so a plain fill looks the same and
    // costs less.
    graph->setAntialiasedFill(false);
    graph->setName(QCoreApplication::translate("LivePlot", "曲线"));

    // Keys are seconds since the chart started, not a calendar time: the labels read them as
    // UTC, so a time zone with a half-hour offset does not shift the minutes.
    plot->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new MinuteSecondTicker));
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
