// SPDX-License-Identifier: GPL-2.0-or-later
// Prints the settings table for readers: --markdown gives docs/settings.md, --man the settings
// section that help2man puts into the manual pages (an include file).
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "settings/settings_table.h"

namespace {

QString cliText(const SettingRow &row)
{
    if (row.option.isEmpty())
        return QString();
    if (row.valueName.isEmpty())
        return QStringLiteral("--%1").arg(row.option);
    return QStringLiteral("--%1 %2").arg(row.option, row.valueName);
}

QString markdownCell(QString text)
{
    return text.replace(QLatin1Char('|'), QLatin1String("\\|"));
}

void printMarkdown(QTextStream &out)
{
    out << "# Settings\n\n"
           "<!-- Printed by corvane-settings-doc from settings/settings_table.cpp: change the table, "
           "then copy build/settings/settings.md here (the test settings.doc compares them). -->\n\n"
           "The window reads `setting.ini` in its working directory at each press of Program, so an "
           "edited file takes effect at the next chip. A value a key does not take keeps the key's "
           "default, with a warning that names the key in the window's debug output. corvane-cli "
           "takes the same settings as options (a value it does not take is a usage error naming "
           "the option and the key); a switch stands for one value of its key. Keys of `[General]` "
           "stand at the top of the file or under `[General]`.\n";
    QString section;
    for (const SettingRow &row : settingsTable()) {
        if (row.section != section) {
            section = row.section;
            out << "\n## [" << section << "]\n\n"
                << "| key | corvane-cli | default | takes | meaning |\n"
                << "|---|---|---|---|---|\n";
        }
        const QString cli = cliText(row);
        out << "| `" << row.key << "` | " << (cli.isEmpty() ? QStringLiteral("-") : QStringLiteral("`%1`").arg(markdownCell(cli)))
            << " | " << (row.defaultValue.isEmpty() ? QStringLiteral("-") : markdownCell(row.defaultValue)) << " | "
            << markdownCell(row.accepts) << " | " << markdownCell(row.help) << " |\n";
    }
}

QString roff(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\e"));
    text.replace(QLatin1Char('-'), QLatin1String("\\-"));
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
        text.prepend(QLatin1String("\\&"));
    return text;
}

void printMan(QTextStream &out)
{
    out << "[SETTINGS]\n"
           "setting.ini in the working directory; corvane-cli takes the same settings as the options "
           "named here.\n";
    QString section;
    for (const SettingRow &row : settingsTable()) {
        if (row.section != section) {
            section = row.section;
            out << ".SS [" << section << "]\n";
        }
        out << ".TP\n.B " << roff(row.key) << "\n";
        QStringList facts;
        const QString cli = cliText(row);
        if (!cli.isEmpty())
            facts << QStringLiteral("corvane-cli %1").arg(cli);
        if (!row.defaultValue.isEmpty())
            facts << QStringLiteral("default %1").arg(row.defaultValue);
        facts << QStringLiteral("takes %1").arg(row.accepts);
        out << roff(QStringLiteral("(%1) %2").arg(facts.join(QStringLiteral("; ")), row.help)) << "\n";
    }
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    if (args.size() == 2 && args[1] == QLatin1String("--markdown")) {
        printMarkdown(out);
        return 0;
    }
    if (args.size() == 2 && args[1] == QLatin1String("--man")) {
        printMan(out);
        return 0;
    }
    std::fputs("usage: corvane-settings-doc --markdown|--man\n", stderr);
    return 2;
}
