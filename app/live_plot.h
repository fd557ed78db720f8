// SPDX-License-Identifier: GPL-2.0-or-later
// The strip chart at the bottom of the window: a synthetic wave that scrolls for as long as
// the program runs. It shows nothing of the programming job.
#pragma once

class QCustomPlot;

class LivePlot {
public:
    static constexpr double WINDOW_SECONDS = 8.0;    // visible key range
    static constexpr double MIN_POINT_GAP = 0.02;    // seconds between two points, at least
    // How often the window asks for a point: 20 frames a second still scroll smoothly, and
    // each frame is a full redraw, so the idle window's load follows this directly.
    static constexpr int TIMER_INTERVAL_MS = 50;

    explicit LivePlot(QCustomPlot *plot);  // adds graph 0 and sets up both axes

    // One tick at key seconds after the first tick. Adds a point when the last one is more
    // than MIN_POINT_GAP old, scrolls the key axis to end at key, forgets points that have
    // left the visible range, and redraws; without a new point nothing changes on screen, so
    // nothing is redrawn. Returns whether a point was added.
    bool advance(double key);

private:
    QCustomPlot *plot;
    double lastPointKey = 0.0;
};
