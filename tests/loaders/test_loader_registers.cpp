// SPDX-License-Identifier: GPL-2.0-or-later
// Every register the Cortex-M loaders name (their REG32 defines and the UART registers at the
// UART bases) is in the register table taken from NXP's SVD files (sim/svd/register_table.inc),
// for every family the loader serves, at the address the loader uses, under NXP's name, with
// an access that allows what the loader does with it (assignment: write; compound assignment:
// read and write; any other use: read).
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "sim/svd/register_table.h"

namespace svd = lpcsim::svd;

namespace {

struct Use {
    uint32_t address;
    QString peripheralName;  // the loader's name for it
    QString registerName;    // NXP's register name it must have
    uint8_t access;          // svd::R and/or svd::W as the loader uses it
};

QString source(const QString &relative)
{
    QFile file(QStringLiteral(LOADER_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        qWarning("cannot read %s", qPrintable(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

uint32_t hex(const QString &text)
{
    return text.toUInt(nullptr, 16);
}

// What the code does with an expression that ends at 'end' in text.
uint8_t accessAfter(const QString &code, int end)
{
    static const QRegularExpression assignment(QStringLiteral("^\\s*([|&^+\\-]?)=(?!=)"));
    const QRegularExpressionMatch m = assignment.match(code.mid(end, 8));
    if (!m.hasMatch())
        return svd::R;
    return m.captured(1).isEmpty() ? svd::W : svd::RW;
}

QList<Use> registersNamedIn(const QString &code)
{
    QList<Use> uses;
    // Code without the defines and comments, so only uses are counted.
    QString body = code;
    body.remove(QRegularExpression(QStringLiteral("^#define[^\\n]*$"), QRegularExpression::MultilineOption));
    body.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    body.remove(QRegularExpression(QStringLiteral("//[^\\n]*")));

    static const QRegularExpression define(QStringLiteral("#define\\s+(\\w+)\\s+REG32\\(0x([0-9A-Fa-f]+)u?\\)"));
    for (auto it = define.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        uint8_t access = 0;
        const QRegularExpression use(QStringLiteral("\\b%1\\b").arg(name));
        for (auto u = use.globalMatch(body); u.hasNext();) {
            const QRegularExpressionMatch hit = u.next();
            access |= accessAfter(body, hit.capturedEnd());
        }
        uses.append({hex(m.captured(2)), name, name, access});
    }

    // UART registers: UART(UART_x) at every base the loader may talk on.
    QList<uint32_t> bases;
    static const QRegularExpression familyBase(QStringLiteral("family_uart_base\\s*=\\s*0x([0-9A-Fa-f]+)u?"));
    static const QRegularExpression usartBase(QStringLiteral("#define\\s+USART\\d_BASE\\s+0x([0-9A-Fa-f]+)u?"));
    for (const QRegularExpression *re : {&familyBase, &usartBase})
        for (auto it = re->globalMatch(code); it.hasNext();)
            bases.append(hex(it.next().captured(1)));
    static const QRegularExpression offset(QStringLiteral("#define\\s+UART_(\\w+)\\s+0x([0-9A-Fa-f]+)u?"));
    for (auto it = offset.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        uint8_t access = 0;
        const QRegularExpression use(QStringLiteral("UART\\(UART_%1\\)").arg(m.captured(1)));
        for (auto u = use.globalMatch(body); u.hasNext();)
            access |= accessAfter(body, u.next().capturedEnd());
        if (!access)
            continue;  // an offset the loader defines but never uses
        for (uint32_t base : bases)
            uses.append({base + hex(m.captured(2)), "UART_" + m.captured(1), m.captured(1), access});
    }
    return uses;
}

const char *familyName(svd::Family f)
{
    switch (f) {
    case svd::Family::LPC11XX: return "LPC11XX";
    case svd::Family::LPC13XX: return "LPC13XX";
    case svd::Family::LPC17XX: return "LPC17XX";
    case svd::Family::LPC18XX: return "LPC18XX";
    case svd::Family::LPC43XX: return "LPC43XX";
    case svd::Family::LPC8XX: return "LPC8XX";
    }
    return "?";
}

}  // namespace

class LoaderRegisters : public QObject {
    Q_OBJECT
private slots:
    void inTable_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QList<int>>("families");
        const QStringList cortexm{"cortexm/cortexm_loader.c", "common/uart_16550.h"};
        QTest::newRow("lpc17Loader") << (cortexm + QStringList{"cortexm/lpc17xx_port.c"})
                                     << QList<int>{int(svd::Family::LPC17XX)};
        QTest::newRow("lpc11Loader") << (cortexm + QStringList{"cortexm/lpc11xx_port.c"})
                                     << QList<int>{int(svd::Family::LPC11XX), int(svd::Family::LPC13XX)};
        QTest::newRow("lpc43Loader") << QStringList{"lpc43xx/lpc43_loader.c", "lpc43xx/lpc43xx.h", "common/uart_16550.h"}
                                     << QList<int>{int(svd::Family::LPC43XX), int(svd::Family::LPC18XX)};
    }
    void inTable()
    {
        QFETCH(QStringList, files);
        QFETCH(QList<int>, families);
        QString code;
        for (const QString &f : files)
            code += source(f) + '\n';
        const QList<Use> uses = registersNamedIn(code);
        QVERIFY(uses.size() >= 10);  // the parse found the loader's registers at all
        for (int familyIndex : families) {
            const auto family = svd::Family(familyIndex);
            for (const Use &use : uses) {
                QVERIFY2(use.access, qPrintable(use.peripheralName + " is defined but never used"));
                // The LPC18xx has the LPC43xx register map with M3 in place of M4 in the names.
                QString wanted = use.registerName;
                if (family == svd::Family::LPC18XX)
                    wanted.replace("M4", "M3");
                const svd::Register *row = nullptr;
                for (const svd::Register &r : svd::kRegisters) {
                    const QString name = QString::fromLatin1(r.name);
                    if (r.family == family && r.address == use.address &&
                        (name == wanted || QString::fromLatin1(r.peripheral) + '_' + name == wanted))
                        row = &r;
                }
                const QString where = QStringLiteral("%1 %2 at 0x%3").arg(familyName(family), use.peripheralName)
                                          .arg(use.address, 8, 16, QLatin1Char('0'));
                QVERIFY2(row, qPrintable(where + ": no register of that name at that address in the table"));
                QVERIFY2((row->access & use.access) == use.access,
                         qPrintable(where + QStringLiteral(": the loader %1 it, the table (%2) says %3")
                                                .arg(use.access == svd::RW ? "reads and writes"
                                                     : use.access == svd::W ? "writes" : "reads",
                                                     row->source,
                                                     row->access == svd::R ? "read-only" : "write-only")));
            }
        }
    }
};

QTEST_GUILESS_MAIN(LoaderRegisters)
#include "test_loader_registers.moc"
