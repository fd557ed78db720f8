// SPDX-License-Identifier: GPL-2.0-or-later
// Where corvane-cli writes: stage messages and progress for people, errors, and the one
// result line (or JSON object) for scripts. All text is written as UTF-8.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdio>

class Console {
public:
    // json: stdout carries only the JSON object, so messages and progress move to stderr.
    // quiet: no messages and no progress; errors and the result still appear.
    Console(bool quiet, bool json);

    void message(const QString &text);
    void progress(int percent);
    void error(const QString &text);
    void result(const QByteArray &line);

private:
    void endBar();
    void write(FILE *stream, const QByteArray &bytes);

    FILE *human;
    bool quiet;
    bool interactive;  // a terminal: one bar redrawn in place; else a plain line per 10 %
    bool barShown = false;
    int lastPercent = -1;
    int lastDecile = -1;
};

// The plain-line form of progress: the tens passed since the last line, one line each, so
// a log reads 0 %, 10 %, ... 100 % whatever steps the job reports.
QByteArray progressLines(int *lastDecile, int percent);
// The terminal form: "[#####...............]  25 %".
QByteArray progressBar(int percent);
