// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/job_outcome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "job/error_codes.h"

QString bootVersionText(uint version)
{
    return QStringLiteral("V%1.%2").arg((version >> 8) & 0xFF).arg(version & 0xFF);
}

QString codeText(int code)
{
    if (code == JobOutcome::kUnknownCode)
        return QStringLiteral("unknown");
    if (code == JOB_CANCELLED)
        return QStringLiteral("cancelled");  // as the job log's result code
    return QStringLiteral("0x%1").arg(code, 4, 16, QLatin1Char('0'));
}

QString cancelledMessage(const QString &stage)
{
    const QString why = QStringLiteral("cancelled: stopped by SIGINT or SIGTERM");
    return stage.isEmpty() ? why : why + QStringLiteral(" at: ") + oneLine(stage);
}

QString oneLine(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\r'))
            line += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            line += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            line += QLatin1String("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            line += QLatin1Char('?');
        else
            line += c;
    }
    return line;
}

QByteArray summaryLine(const JobOutcome &o)
{
    QString result = o.ok          ? QStringLiteral("ok")
                     : o.cancelled ? QStringLiteral("cancelled")
                                   : QStringLiteral("failed ") + codeText(o.code);
    if (!o.ok && !o.cancelled && !o.message.isEmpty())
        result += QLatin1Char(' ') + oneLine(o.message);
    const QString dash = QStringLiteral("-");
    const QString line =
        QStringLiteral("result: %1 | chip: %2 | boot: %3 | bytes: %4 | seconds: %5")
            .arg(result, o.chip.isEmpty() ? dash : oneLine(o.chip),
                 o.hasBootVersion ? bootVersionText(o.bootVersion) : dash)
            .arg(o.bytes)
            .arg(o.seconds, 0, 'f', 2);
    QString tail;
    if (o.sectorsChecked >= 0)
        tail += QStringLiteral(" | blank: %1 of %2 sectors").arg(o.sectorsChecked - o.dataSectors.size()).arg(o.sectorsChecked);
    if (!o.readFile.isEmpty())
        tail += QStringLiteral(" | file: ") + oneLine(o.readFile);
    if (o.serial < 0)
        return (line + tail).toUtf8();
    // A number that is not in the chip for good says what became of it.
    const QString state = o.serialState == QLatin1String("committed") ? QString()
                                                                       : QStringLiteral(" (%1)").arg(o.serialState);
    return (line + tail + QStringLiteral(" | serial: ") + oneLine(o.serialText) + state).toUtf8();
}

namespace {

QJsonObject jsonOf(const JobOutcome &o)
{
    QJsonObject json{
        {QStringLiteral("port"), o.port},
        {QStringLiteral("result"), o.ok          ? QStringLiteral("ok")
                                   : o.cancelled ? QStringLiteral("cancelled")
                                                 : QStringLiteral("failed")},
        {QStringLiteral("mode"), !o.mode.isEmpty() ? o.mode
                                 : o.detectOnly   ? QStringLiteral("detect")
                                                  : QStringLiteral("program")},
        {QStringLiteral("code"), o.code},
        {QStringLiteral("codeHex"), o.ok ? QStringLiteral("0x0000") : codeText(o.code)},
        {QStringLiteral("message"), o.message},
        {QStringLiteral("stage"), o.stage},
        {QStringLiteral("chip"), o.chip},
        {QStringLiteral("bootVersion"), o.hasBootVersion ? bootVersionText(o.bootVersion) : QString()},
        {QStringLiteral("bytes"), double(o.bytes)},
        {QStringLiteral("seconds"), double(qRound64(o.seconds * 1000)) / 1000.0},
        {QStringLiteral("crp"), o.crp},
        {QStringLiteral("chipProtected"), o.chipProtected},
        {QStringLiteral("partId"), o.partId},
        {QStringLiteral("uid"), o.uid},
        {QStringLiteral("speed"), o.speed},
        {QStringLiteral("compressedBlocks"), o.compressedBlocks},
    };
    // true and false as JSON booleans, "skipped" as text; absent where the job never got there.
    if (o.verified == QLatin1String("skipped"))
        json.insert(QStringLiteral("verified"), o.verified);
    else if (!o.verified.isEmpty())
        json.insert(QStringLiteral("verified"), o.verified == QLatin1String("true"));
    if (!o.hint.isEmpty())
        json.insert(QStringLiteral("hint"), o.hint);
    if (o.firstDifference >= 0)
        json.insert(QStringLiteral("firstDifference"),
                    QStringLiteral("0x%1").arg(o.firstDifference, 8, 16, QLatin1Char('0')));
    if (o.serial >= 0) {
        json.insert(QStringLiteral("serial"), double(o.serial));
        json.insert(QStringLiteral("serialText"), o.serialText);
        json.insert(QStringLiteral("serialState"), o.serialState);
    }
    if (o.sectorsChecked >= 0) {
        QJsonArray sectors;
        auto hex = [](quint32 value) { return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0')); };
        for (const JobOutcome::DataSector &d : o.dataSectors)
            sectors.append(QJsonObject{{QStringLiteral("bank"), d.bank},
                                       {QStringLiteral("sector"), d.sector},
                                       {QStringLiteral("address"), hex(d.address)},
                                       {QStringLiteral("firstAddress"), hex(d.firstAddress)},
                                       {QStringLiteral("firstWord"), hex(d.firstWord)}});
        json.insert(QStringLiteral("sectorsChecked"), o.sectorsChecked);
        json.insert(QStringLiteral("sectorsWithData"), sectors);
    }
    if (!o.readFile.isEmpty())
        json.insert(QStringLiteral("file"), o.readFile);
    if (!o.question.isEmpty()) {
        json.insert(QStringLiteral("question"), o.question);
        json.insert(QStringLiteral("answer"),
                    o.questionConfirmed ? QStringLiteral("confirmed") : QStringLiteral("refused"));
    }
    return json;
}

}  // namespace

QByteArray summaryJson(const JobOutcome &o)
{
    return QJsonDocument(jsonOf(o)).toJson(QJsonDocument::Compact);
}

QByteArray gangSummaryLines(const QList<JobOutcome> &outcomes, double seconds)
{
    QByteArray lines;
    int ok = 0;
    for (const JobOutcome &o : outcomes) {
        lines += "port: " + oneLine(o.port).toUtf8() + " | " + summaryLine(o) + '\n';
        ok += o.ok ? 1 : 0;
    }
    lines += QStringLiteral("total: %1 of %2 chips ok | seconds: %3")
                 .arg(ok)
                 .arg(outcomes.size())
                 .arg(seconds, 0, 'f', 2)
                 .toUtf8();
    return lines;
}

QByteArray gangSummaryJson(const QList<JobOutcome> &outcomes)
{
    QJsonArray array;
    for (const JobOutcome &o : outcomes)
        array.append(jsonOf(o));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
