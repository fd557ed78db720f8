// SPDX-License-Identifier: GPL-2.0-or-later
// The UART divisor search and the clock plans that the loaders run at start-up and the host
// runs before the erase: for every crystal a loader accepts, the line it sets up is within
// 2 % of the fast download's 115200 baud, the PLL inside its limits, and the fraction used
// only where no integer divisor comes within 2 % (the LPC2131/32/34/36/38 without /01 ignore
// it and share their part IDs with the /01 parts).
#include <QTest>

#include <cmath>

extern "C" {
#include "loaders/arm/lpc2xxx_clock_plan.h"
#include "loaders/arm/lpc2xxx_parts.h"
#include "loaders/common/uart_divisor.h"
#include "loaders/cortexm/lpc17xx_clock_plan.h"
}

namespace {

// The rate the UART really runs at, in floating point, from the register values.
double rateOf(double pclkHz, const uart_divisor &d)
{
    const double mulval = d.fdr >> 4, divaddval = d.fdr & 0xF;
    return pclkHz / (16.0 * d.divisor * (1.0 + divaddval / mulval));
}

double errorPercent(double rate, double baud) { return std::fabs(rate - baud) * 100.0 / baud; }

// Whether any LPC23xx PLL setting with Fcco within 275..290 MHz (the early LPC2368 errata) and
// cclk up to 60 MHz makes 115200, 230400, 460800 and 921600 baud within 2 %: an exhaustive
// search over M, N and the even CCLKCFG dividers.
bool errataPlanExists(uint32_t crystalKhz)
{
    for (uint32_t n = 1; n <= 32; ++n)
        for (uint32_t m = 6; m <= 512; ++m) {
            const double fcco = 2.0 * m * crystalKhz / n;
            if (fcco < 275000 || fcco > 290000)
                continue;
            for (uint32_t divider = 2; divider <= 16; divider += 2) {
                const double cclk = fcco / divider;
                if (cclk > 60000)
                    continue;
                bool all = true;
                for (uint32_t baud : {115200u, 230400u, 460800u, 921600u}) {
                    uart_divisor d;
                    all = all && uart_divisor_for(uint32_t(cclk * 1000.0), baud, 1, &d);
                }
                if (all)
                    return true;
            }
        }
    return false;
}

// Crystals seen on LPC boards, in kHz (14.7456 MHz announced as 14746).
const uint32_t kCrystals[] = {1000, 4000, 8000, 10000, 11059, 12000, 14746, 16000, 18432,
                              19660, 20000, 24000, 25000};

}  // namespace

class UartDivisor : public QObject {
    Q_OBJECT
private slots:
    void divisors_data();
    void divisors();
    void registerRules();
    void lpc2xxxPlans_data();
    void lpc2xxxPlans();
    void lpc2xxxRefusals_data();
    void lpc2xxxRefusals();
    void lpc17xxPlans();
    void fastSpeeds_data();
    void fastSpeeds();
};

void UartDivisor::divisors_data()
{
    QTest::addColumn<uint>("pclk");
    QTest::addColumn<uint>("baud");
    QTest::addColumn<bool>("fraction");
    QTest::addColumn<bool>("within");
    QTest::addColumn<uint>("divisor");
    QTest::addColumn<uint>("fdr");

    // 60 MHz, integer only: 33 gives -1.4 %, nearer than 32 (+1.7 %), inside 2 %.
    QTest::newRow("60 MHz integer") << 60000000u << 115200u << false << true << 33u << 0x10u;
    // The same with the fraction allowed: the integer divisor within 2 % is kept, since a
    // part without the fractional divider would run at the integer one's speed.
    QTest::newRow("60 MHz, integer kept") << 60000000u << 115200u << true << true << 33u << 0x10u;
    // NXP's own example for the IRC of the LPC11xx: DLL 4, DIVADDVAL 5, MULVAL 8 (+0.16 %).
    QTest::newRow("12 MHz fraction") << 12000000u << 115200u << true << true << 4u << 0x85u;
    // An exact integer divisor needs no fraction.
    QTest::newRow("14.7456 MHz exact") << 14745600u << 115200u << true << true << 8u << 0x10u;
    // 12 MHz without a fraction: 7 gives -7 %, no divisor is within 2 %.
    QTest::newRow("12 MHz integer") << 12000000u << 115200u << false << false << 7u << 0x10u;
    // Too slow a clock for the rate: even divisor 1 is far off.
    QTest::newRow("1 MHz") << 1000000u << 115200u << true << false << 0u << 0u;
    QTest::newRow("no clock") << 0u << 115200u << true << false << 0u << 0u;
    // Speeds from the wire (the speed command) outside 1200 baud..4 Mbaud are refused, even one
    // that a divisor of 1 would make exactly.
    QTest::newRow("no speed") << 60000000u << 0u << true << false << 0u << 0u;
    QTest::newRow("10 Mbaud") << 160000000u << 10000000u << true << false << 0u << 0u;
}

void UartDivisor::divisors()
{
    QFETCH(uint, pclk);
    QFETCH(uint, baud);
    QFETCH(bool, fraction);
    QFETCH(bool, within);
    QFETCH(uint, divisor);
    QFETCH(uint, fdr);
    uart_divisor d;
    QCOMPARE(uart_divisor_for(pclk, baud, fraction, &d) != 0, within);
    if (divisor) {
        QCOMPARE(uint(d.divisor), divisor);
        QCOMPARE(uint(d.fdr), fdr);
        QVERIFY(std::fabs(rateOf(pclk, d) - d.baud) < 1.0);
        const double error = errorPercent(rateOf(pclk, d), baud);
        if (d.error_bp < 10000)
            QVERIFY(std::fabs(error - d.error_bp / 100.0) < 0.011);
        else
            QVERIFY(error > 2.0);  // large errors are only reported as such
    }
}

// Over a sweep of clocks and rates: the registers are always legal, an integer divisor within
// 2 % is taken whenever one exists, and otherwise the search finds the best legal pair
// (checked against an exhaustive search in floating point).
void UartDivisor::registerRules()
{
    const uint32_t bauds[] = {9600, 38400, 57600, 115200, 230400, 460800, 921600};
    for (uint32_t pclk = 4000000; pclk <= 204000000; pclk += 1999993) {
        for (uint32_t baud : bauds) {
            uart_divisor d;
            const bool ok = uart_divisor_for(pclk, baud, 1, &d);
            if (!d.divisor)
                continue;
            const int mulval = d.fdr >> 4, divaddval = d.fdr & 0xF;
            QVERIFY(mulval >= 1 && divaddval < mulval);
            if (divaddval)
                QVERIFY2(d.divisor >= 3, "NXP: with a fraction, the divisor must be 3 or more");
            const double error = errorPercent(rateOf(pclk, d), baud);
            QCOMPARE(ok, d.error_bp <= 200);
            const double integerError = errorPercent(pclk / (16.0 * std::max(1L, std::lround(pclk / (16.0 * baud)))), baud);
            if (integerError <= 2.0) {
                QVERIFY2(d.fdr == UART_FDR_NONE, qPrintable(QString("pclk %1 baud %2: a fraction where the integer "
                                                                    "divisor is %3 % off").arg(pclk).arg(baud).arg(integerError)));
                continue;
            }
            double best = 1e9;
            for (int m = 1; m <= 15; m++)
                for (int a = 0; a < m; a++)
                    for (int dl = a ? 3 : 1; dl <= 65535; dl++) {
                        const double r = pclk / (16.0 * dl * (1.0 + double(a) / m));
                        best = std::min(best, errorPercent(r, baud));
                        if (r < baud)
                            break;
                    }
            QVERIFY2(error <= best + 0.01,
                         qPrintable(QString("pclk %1 baud %2: %3 % where %4 % is possible")
                                        .arg(pclk).arg(baud).arg(error).arg(best)));
        }
    }
}

void UartDivisor::lpc2xxxPlans_data()
{
    QTest::addColumn<uint>("kind");
    QTest::newRow("LPC21xx, no fraction") << uint(LPC21_VPB);
    QTest::newRow("LPC213x/214x") << uint(LPC21_VPB_FDR);
    QTest::newRow("LPC22xx external flash") << uint(LPC22_EXTERNAL);
    QTest::newRow("LPC23xx/24xx") << uint(LPC23_PCLKSEL);
}

void UartDivisor::lpc2xxxPlans()
{
    QFETCH(uint, kind);
    const bool lpc23 = kind == LPC23_PCLKSEL;
    const bool hasFdr = kind == LPC21_VPB_FDR || lpc23;
    int accepted = 0;
    for (uint32_t crystal : kCrystals) {
        struct lpc2xxx_clock_plan plan;
        if (!lpc2xxx_clock_plan(kind, crystal, &plan))
            continue;
        accepted++;
        const QString what = QString("%1 kHz").arg(crystal);
        double fcco, cclk;
        if (lpc23) {
            const uint32_t m = (plan.pllcfg & 0x7FFF) + 1, n = (plan.pllcfg >> 16 & 0xFF) + 1;
            QVERIFY2(m >= 6 && m <= 512 && n <= 32, qPrintable(what));
            QCOMPARE(plan.cclkcfg % 2, 1u);
            fcco = 2.0 * m * crystal / n;
            QVERIFY2(fcco >= 275000 && fcco <= 550000, qPrintable(what));
            cclk = fcco / (plan.cclkcfg + 1);
            QCOMPARE(plan.oscrange, crystal > 20000 ? 1u : 0u);
            QCOMPARE(plan.mamcr, 1u);  // partial: the errata advise against fully on
        } else {
            const uint32_t m = (plan.pllcfg & 0x1F) + 1, p = 1u << (plan.pllcfg >> 5 & 3);
            cclk = double(m) * crystal;
            fcco = cclk * 2 * p;
            QVERIFY2(fcco >= 156000 && fcco <= 320000, qPrintable(what));
            QCOMPARE(plan.mamcr, 2u);
        }
        QVERIFY2(cclk <= 60000 && std::fabs(cclk - plan.cclk_khz) < 1.0, qPrintable(what));
        QCOMPARE(plan.mamtim, cclk < 20000 ? 1u : cclk < 40000 ? 2u : 3u);
        if (!hasFdr)
            QCOMPARE(uint(plan.uart.fdr), 0x10u);
        const double error = errorPercent(rateOf(cclk * 1000.0, plan.uart), 115200);
        QVERIFY2(error <= 2.0, qPrintable(what + QString(": %1 %").arg(error)));
        if (lpc23)
            QVERIFY2(fcco <= 290000 || !errataPlanExists(crystal),
                     qPrintable(what + QString(": Fcco %1 kHz where 290 MHz would do").arg(fcco)));
    }
    QVERIFY(accepted >= 5);
    // The board crystal of the past: 12 MHz gives 60 MHz on the LPC21xx/22xx; on the LPC23xx
    // 48.33 MHz from Fcco 290 MHz (M 145, N 12, CCLKCFG 5), the early errata's limit.
    struct lpc2xxx_clock_plan plan;
    QVERIFY(lpc2xxx_clock_plan(kind, 12000, &plan));
    QCOMPARE(plan.cclk_khz, lpc23 ? 48333u : 60000u);
}

void UartDivisor::lpc2xxxRefusals_data()
{
    QTest::addColumn<uint>("kind");
    QTest::addColumn<uint>("crystal");
    // The LPC21xx PLL takes 10..25 MHz; the LPC23xx oscillator 1..24 MHz.
    QTest::newRow("LPC21xx 8 MHz") << uint(LPC21_VPB_FDR) << 8000u;
    QTest::newRow("LPC21xx 26 MHz") << uint(LPC21_VPB) << 26000u;
    QTest::newRow("LPC23xx 25 MHz") << uint(LPC23_PCLKSEL) << 25000u;
    QTest::newRow("LPC23xx 500 kHz") << uint(LPC23_PCLKSEL) << 500u;
    QTest::newRow("no crystal") << uint(LPC21_VPB) << 0u;
}

void UartDivisor::lpc2xxxRefusals()
{
    QFETCH(uint, kind);
    QFETCH(uint, crystal);
    struct lpc2xxx_clock_plan plan;
    QVERIFY(!lpc2xxx_clock_plan(kind, crystal, &plan));
}

// Every crystal the main oscillator takes, 1 to 25 MHz in steps of 1 kHz: PLL0 within its
// limits, its reference (crystal / N) within 0.1-20 MHz so that PLOCK0 can be polled, the core
// near 96 MHz, one flash clock per started 20 MHz, UART0 within 2 % of 115200.
void UartDivisor::lpc17xxPlans()
{
    for (uint32_t crystal = 1000; crystal <= 25000; ++crystal) {
        struct lpc17xx_clock_plan plan;
        auto what = [crystal](const char *rule) { return QString("%1 kHz: %2").arg(crystal).arg(rule).toUtf8(); };
        if (!lpc17xx_clock_plan(crystal, &plan))
            QFAIL(what("refused").constData());
        const uint32_t m = (plan.pll0cfg & 0x7FFF) + 1, n = (plan.pll0cfg >> 16 & 0xFF) + 1;
        if (m < 6 || m > 512 || n > 32)
            QFAIL(what("M or N out of range").constData());
        if (crystal < 100 * n || crystal > 20000 * n)
            QFAIL(what("FREF outside 0.1-20 MHz").constData());
        const double fcco = 2.0 * m * crystal / n;
        if (fcco < 275000 || fcco > 550000)
            QFAIL(what("Fcco outside 275-550 MHz").constData());
        if (plan.cclkcfg < 2)  // /1 and /2 are not allowed with PLL0 connected
            QFAIL(what("CCLKCFG below 2").constData());
        const double cclk = fcco / (plan.cclkcfg + 1);
        if (cclk > 96000 || std::fabs(cclk - plan.cclk_khz) >= 1.0 || cclk < 80000)
            QFAIL(what("cclk not near 96 MHz").constData());
        if (plan.flashtim != uint32_t(std::ceil(cclk / 20000.0) - 1))
            QFAIL(what("FLASHTIM").constData());
        if (plan.oscrange != (crystal > 20000 ? 1u : 0u))
            QFAIL(what("OSCRANGE").constData());
        if (errorPercent(rateOf(cclk * 1000.0, plan.uart), 115200) > 2.0)
            QFAIL(what("UART0 more than 2 % off").constData());
    }
    struct lpc17xx_clock_plan plan;
    QVERIFY(lpc17xx_clock_plan(12000, &plan));
    QCOMPARE(plan.cclk_khz, 96000u);  // UART0 makes 3 Mbaud with divisor 2
    QVERIFY(lpc17xx_clock_plan(25000, &plan));
    QCOMPARE(plan.cclk_khz, 96000u);  // N 25 (FREF 1 MHz), M 144: Fcco 288 MHz
    QCOMPARE(plan.pll0cfg >> 16 & 0xFF, 24u);
    QVERIFY(!lpc17xx_clock_plan(25001, &plan));  // the oscillator takes 1..25 MHz
    QVERIFY(!lpc17xx_clock_plan(999, &plan));
}

// The faster line speeds each loader may be asked for, from the UART clock it runs at: the
// ARM loader's cclk from its clock plan (integer divisor only on the LPC21xx without FDR), the
// LPC17xx loader's cclk from its plan, and the IRC made faster by a PLL for the UART alone:
// 96 MHz in the LPC43xx/18xx loader, 48 MHz in the LPC11xx/13xx loader (the 12 MHz IRC itself when
// the PLL does not lock). What a loader accepts must come within 2 % in the registers it would set; what
// it refuses is listed so that a change in the search shows up here.
void UartDivisor::fastSpeeds_data()
{
    QTest::addColumn<uint>("uartClockKhz");  // 0: from the plan for crystal
    QTest::addColumn<int>("plan");           // -1: none; else an lpc2xxx kind, or 99 for LPC17xx
    QTest::addColumn<uint>("crystal");
    QTest::addColumn<bool>("fraction");
    QTest::addColumn<QList<uint>>("speeds");    // asked for
    QTest::addColumn<QList<uint>>("accepted");  // of those

    const QList<uint> all = {230400, 460800, 921600};
    for (uint32_t crystal : {12000u, 14746u, 10000u, 20000u}) {
        const QString xtal = QString(" %1 kHz").arg(crystal);
        QTest::newRow(qPrintable("armLoader LPC21xx" + xtal))
            << 0u << int(LPC21_VPB) << crystal << false << all << all;
        QTest::newRow(qPrintable("armLoader LPC214x" + xtal))
            << 0u << int(LPC21_VPB_FDR) << crystal << true << all << all;
        QTest::newRow(qPrintable("armLoader LPC23xx" + xtal))
            << 0u << int(LPC23_PCLKSEL) << crystal << true << all << all;
        QTest::newRow(qPrintable("lpc17Loader" + xtal)) << 0u << 99 << crystal << true << all << all;
    }
    QTest::newRow("lpc43Loader, 96 MHz") << 96000u << -1 << 0u << true << all << all;
    QTest::newRow("lpc11Loader, 48 MHz") << 48000u << -1 << 0u << true << all << all;
    QTest::newRow("either, 12 MHz IRC without the PLL") << 12000u << -1 << 0u << true << all
                                                        << QList<uint>{230400};
    // The host's ladder above 921600 (job/fast_speed.cpp), from a 12 MHz crystal.
    const QList<uint> ladder = {1000000, 1250000, 1500000, 1875000, 2000000, 3000000};
    QTest::newRow("ladder: lpc17Loader at 96 MHz") << 0u << 99 << 12000u << true << ladder << ladder;
    QTest::newRow("ladder: lpc43Loader, 96 MHz") << 96000u << -1 << 0u << true << ladder << ladder;
    QTest::newRow("ladder: lpc11Loader, 48 MHz") << 48000u << -1 << 0u << true << ladder
                                                 << QList<uint>{1000000, 1500000, 3000000};
    QTest::newRow("ladder: armLoader LPC214x, 60 MHz") << 0u << int(LPC21_VPB_FDR) << 12000u << true << ladder
                                                       << QList<uint>{1000000, 1250000, 1875000};
    QTest::newRow("ladder: armLoader LPC23xx, 48.33 MHz") << 0u << int(LPC23_PCLKSEL) << 12000u << true << ladder
                                                          << QList<uint>{1000000, 1500000, 3000000};
    QTest::newRow("ladder: armLoader LPC21xx, 60 MHz") << 0u << int(LPC21_VPB) << 12000u << false << ladder
                                                       << QList<uint>{1250000, 1875000};
}

void UartDivisor::fastSpeeds()
{
    QFETCH(uint, uartClockKhz);
    QFETCH(int, plan);
    QFETCH(uint, crystal);
    QFETCH(bool, fraction);
    QFETCH(QList<uint>, speeds);
    QFETCH(QList<uint>, accepted);
    if (plan == 99) {
        struct lpc17xx_clock_plan clocks;
        QVERIFY(lpc17xx_clock_plan(crystal, &clocks));
        uartClockKhz = clocks.cclk_khz;
    } else if (plan >= 0) {
        struct lpc2xxx_clock_plan clocks;
        QVERIFY(lpc2xxx_clock_plan(unsigned(plan), crystal, &clocks));
        uartClockKhz = clocks.cclk_khz;
    }
    for (uint baud : speeds) {
        uart_divisor d;
        const bool ok = uart_divisor_for(uartClockKhz * 1000u, baud, fraction, &d);
        const QString what = QString("%1 baud from %2 kHz").arg(baud).arg(uartClockKhz);
        QCOMPARE(ok, accepted.contains(baud));
        if (!ok)
            continue;
        // The fraction only where no integer divisor comes within 2 %: a part whose ID does
        // not tell that it lacks the fractional divider runs at the integer one's speed.
        uart_divisor integer;
        if (!fraction || uart_divisor_for(uartClockKhz * 1000u, baud, 0, &integer))
            QCOMPARE(uint(d.fdr), UART_FDR_NONE);
        const int divaddval = d.fdr & 0xF;
        QVERIFY2(d.divisor >= (divaddval ? 3 : 1), qPrintable(what));
        const double error = errorPercent(rateOf(uartClockKhz * 1000.0, d), baud);
        QVERIFY2(error <= 2.0, qPrintable(what + QString(": %1 %").arg(error)));
    }
}

QTEST_APPLESS_MAIN(UartDivisor)
#include "test_uart_divisor.moc"
