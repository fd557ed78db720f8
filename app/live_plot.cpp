// SPDX-License-Identifier: GPL-2.0-or-later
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

// The fill between the curve and the zero line, drawn as one solid rectangle per pixel column
// instead of a polygon: scan-converting the polygon took a fifth of every frame, the columns
// take about half of that. The antialiased curve is drawn over the columns' ends, so the chart
// looks the same.
class ColumnFillGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void drawFill(QCPPainter *painter, QVector<QPointF> *lines) const override
    {
        if (mChannelFillGraph || keyAxis()->orientation() != Qt::Horizontal) {
            QCPGraph::drawFill(painter, lines);
            return;
        }
        if (mBrush.style() == Qt::NoBrush || lines->size() < 2)
            return;
        const int baseRow = int(std::lround(getFillBasePoint(lines->first()).y()));
        QVector<QRect> columns;
        columns.reserve(int(lines->last().x() - lines->first().x()) + 2);
        for (int i = 1; i < lines->size(); ++i) {
            const QPointF from = lines->at(i - 1);
            const QPointF to = lines->at(i);
            if (!(to.x() > from.x()))
                continue;
            // Columns whose centres lie in [from.x, to.x): each pixel column belongs to one
            // segment, so neighbouring segments neither overlap nor leave a gap.
            const double slope = (to.y() - from.y()) / (to.x() - from.x());
            for (int x = int(std::ceil(from.x() - 0.5)); x + 0.5 < to.x(); ++x) {
                const int y = int(std::lround(from.y() + slope * (x + 0.5 - from.x())));
                columns.append(QRect(x, std::min(y, baseRow), 1, std::abs(y - baseRow)));
            }
        }
        painter->setAntialiasing(false);
        painter->setPen(Qt::NoPen);
        painter->setBrush(mBrush);
        painter->drawRects(columns);
    }
};

}  // namespace

LivePlot::LivePlot(QCustomPlot *chart) : plot(chart)
{
    // The legend stays hidden, but the layout still measured its entry's text on every frame:
    // a sixth of each redraw went to shaping "曲线" for a box nobody sees.
    plot->setAutoAddPlottableToLegend(false);
    // Nothing is ever drawn on the overlay layer; as its own buffer it cost a clear and a
    // blend of the whole chart per frame.
    plot->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    // The chart paints its whole rectangle, so the window behind it need not be painted first.
    plot->setAttribute(Qt::WA_OpaquePaintEvent);

    QCPGraph *graph = new ColumnFillGraph(plot->xAxis, plot->yAxis);
    graph->setPen(QPen(Qt::blue));
    graph->setBrush(QBrush(QColor(255, 255, 0, 255)));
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
