// SPDX-License-Identifier: GPL-2.0-or-later
// The simulated chip's model rows (sim/family, gathered by sim/model's table) and the host's
// catalogue and family traits (parts/) are written apart from the same NXP manuals. Where both
// read a manual the same wrong way every test passes against the simulator and silicon fails;
// where they read it differently, one of them is wrong. So every model whose part ID the
// catalogue knows is held against its catalogue row here, fact by fact, and any difference
// fails with its name. This is the one program that sees both tables; the simulator itself
// shares no code with the host.
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "parts/family_traits.h"
#include "parts/flash_map.h"
#include "parts/flash_readback.h"
#include "parts/lpc_parts.h"
#include "sim/model/chip_model.h"

namespace {

struct Bank {
    uint32_t base = 0;
    std::vector<uint32_t> sectorSizes;
    bool operator==(const Bank &o) const { return base == o.base && sectorSizes == o.sectorSizes; }
};

// One part's boot ROM and memories as one table states them. Facts about the on-chip flash
// (sectors, copy sizes, the protection word, the window at 0) are left at 0 on a part without
// it, where neither side has anything to say.
struct PartFacts {
    std::vector<Bank> banks;       // on-chip flash, in bank order
    uint32_t localRamStart = 0;    // the RAM block W writes to (at 0x40000000 or 0x10000000)
    uint32_t localRamBytes = 0;
    uint32_t crpWordAddress = 0;   // 0: no code read protection
    bool noIsp = false;            // the ROM knows the NO_ISP pattern
    uint32_t ispVarsLow = 0, ispVarsHigh = 0;  // RAM the ISP handler keeps, [low, high)
    uint32_t ispTopBytes = 0;      // at the top of the local RAM: the flash commands' and the ISP stack
    uint32_t minCopy = 0, maxCopy = 0, copyAlign = 0;  // C / IAP 51
    uint32_t checksumSlot = 0;
    bool bankArgument = false;     // P/E/I take a bank number
    bool serialNumberN = false;    // "N" answers the serial number
    bool readCrcS = false;         // "S <address> <bytes>" answers a CRC-32
    uint32_t windowBytes = 0;      // boot ROM shown at 0 while ISP runs
    bool binaryData = false;       // W/R carry plain bytes instead of UU lines
};

PartFacts hostFacts(int row)
{
    const FamilyTraits &traits = GetPartTraits(row);
    const LpcPartInfo &part = lpcPartTable[row];
    const FlashReadback readback = GetFlashReadback(GetPartFamily(row));
    PartFacts f;
    const bool flash = GetPartFlashKiB(row) > 0;
    if (flash) {
        for (int bank = 0; bank < GetPartBankCount(row); ++bank) {
            Bank b;
            b.base = bank == 0 ? traits.flashStart : traits.secondBankStart;
            b.sectorSizes.assign(part.sectorSizes, part.sectorSizes + GetPartSectorCount(row));
            f.banks.push_back(b);
        }
        if (traits.crpWordOffset != 0) {
            f.crpWordAddress = traits.flashStart + traits.crpWordOffset;
            f.noIsp = traits.knowsNoIsp;
        }
        f.minCopy = uint32_t(traits.minCopySize);
        f.maxCopy = uint32_t(part.maxCopySize);
        f.copyAlign = uint32_t(traits.minCopySize);  // the smallest copy is also its boundary
        f.windowBytes = readback.bootWindowBytes;
    }
    f.localRamStart = traits.ramStart;
    f.localRamBytes = uint32_t(GetPartLocalRamKiB(row)) * 1024;
    f.ispVarsLow = traits.ispLow;
    f.ispVarsHigh = traits.ispHigh;
    f.ispTopBytes = traits.topReserved;
    f.checksumSlot = uint32_t(traits.vectorChecksumSlot);
    f.bankArgument = traits.bankArgument;
    f.serialNumberN = traits.hasReadSerialNumber;
    f.readCrcS = readback.readCrcCommand;
    f.binaryData = traits.dataPhase == ISP_DATA_BINARY;
    return f;
}

PartFacts simFacts(const lpcsim::ChipModel &m)
{
    PartFacts f;
    for (const lpcsim::BankLayout &layout : m.banks)
        f.banks.push_back({layout.base, layout.sectorSizes});
    if (!m.banks.empty()) {
        if (m.crpOffset != 0) {
            f.crpWordAddress = m.banks[0].base + m.crpOffset;
            f.noIsp = m.knowsNoIsp;
        }
        if (!m.copySizes.empty()) {
            f.minCopy = *std::min_element(m.copySizes.begin(), m.copySizes.end());
            f.maxCopy = *std::max_element(m.copySizes.begin(), m.copySizes.end());
        }
        f.copyAlign = m.copyAlign;
        f.windowBytes = lpcsim::ispWindowBytes(m);
    }
    if (!m.ram.empty()) {
        f.localRamStart = m.ram[0].base;
        f.localRamBytes = m.ram[0].size;
    }
    f.ispVarsLow = m.ispWorkspaceLow;
    f.ispVarsHigh = m.ispWorkspaceHigh;
    f.ispTopBytes = m.ispStackAtTop ? lpcsim::kFlashCommandBytes + lpcsim::kIspStackBytes : 0;
    f.checksumSlot = m.checksumSlot;
    f.bankArgument = m.bankArgument;
    f.serialNumberN = m.hasSerialCommand;
    f.readCrcS = m.readCrc;
    f.binaryData = m.binaryData;
    return f;
}

std::string hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(v));
    return text;
}

std::string describe(const std::vector<Bank> &banks)
{
    std::string text;
    for (const Bank &b : banks) {
        text += (text.empty() ? "" : " + ") + hex(b.base) + ":";
        // Runs of equal sectors, e.g. "8x4096,14x32768".
        for (size_t i = 0; i < b.sectorSizes.size();) {
            size_t j = i;
            while (j < b.sectorSizes.size() && b.sectorSizes[j] == b.sectorSizes[i])
                ++j;
            text += (i == 0 ? "" : ",") + std::to_string(j - i) + "x" + std::to_string(b.sectorSizes[i]);
            i = j;
        }
    }
    return text.empty() ? "none" : text;
}

// Every fact the two tables disagree on, as "fact: sim ..., host ...".
std::vector<std::string> differences(const PartFacts &sim, const PartFacts &host)
{
    std::vector<std::string> out;
    auto number = [&](const char *what, uint32_t s, uint32_t h) {
        if (s != h)
            out.push_back(std::string(what) + ": sim " + hex(s) + ", host " + hex(h));
    };
    auto flag = [&](const char *what, bool s, bool h) {
        if (s != h)
            out.push_back(std::string(what) + ": sim " + (s ? "yes" : "no") + ", host " + (h ? "yes" : "no"));
    };
    if (!(sim.banks == host.banks))
        out.push_back("flash banks and sectors: sim " + describe(sim.banks) + ", host " + describe(host.banks));
    number("local RAM start", sim.localRamStart, host.localRamStart);
    number("local RAM bytes", sim.localRamBytes, host.localRamBytes);
    number("CRP word address", sim.crpWordAddress, host.crpWordAddress);
    flag("NO_ISP", sim.noIsp, host.noIsp);
    number("ISP RAM from", sim.ispVarsLow, host.ispVarsLow);
    number("ISP RAM to", sim.ispVarsHigh, host.ispVarsHigh);
    number("ISP stack and flash commands at the top of RAM", sim.ispTopBytes, host.ispTopBytes);
    number("smallest copy", sim.minCopy, host.minCopy);
    number("largest copy", sim.maxCopy, host.maxCopy);
    number("copy boundary", sim.copyAlign, host.copyAlign);
    number("checksum slot", sim.checksumSlot, host.checksumSlot);
    flag("bank argument", sim.bankArgument, host.bankArgument);
    flag("N (serial number)", sim.serialNumberN, host.serialNumberN);
    flag("S (read CRC)", sim.readCrcS, host.readCrcS);
    number("boot ROM window at 0", sim.windowBytes, host.windowBytes);
    flag("binary W/R data", sim.binaryData, host.binaryData);
    return out;
}

struct Pairing {
    std::string label;  // "lpc4357 as LPC4353"
    lpcsim::ChipModel model;
    int row;
};

// Every model the catalogue knows by its part ID, and on the LPC18xx/43xx every sibling its
// flash configuration word makes of it (the catalogue tells those apart by that word).
std::vector<Pairing> pairings(QByteArray *unmatched)
{
    std::vector<Pairing> out;
    for (const lpcsim::ChipModel &model : lpcsim::chipModels()) {
        if (model.newBoot)
            continue;  // no NXP ROM, no part ID
        std::vector<lpcsim::ChipModel> variants = {model};
        if (model.sendsFlashConfig) {
            for (uint32_t config : {0x22u, 0x44u, 0x80u}) {
                lpcsim::ChipModel sibling = model;
                if (lpcsim::setFlashConfig(&sibling, config))
                    variants.push_back(sibling);
            }
        }
        bool matched = false;
        for (const lpcsim::ChipModel &variant : variants) {
            int row = 0;
            if (variant.sendsFlashConfig)
                FindPartByIds(variant.partId, true, variant.flashConfig, row);
            else
                FindPartById(variant.partId, row);
            if (row == 0)
                continue;
            matched = true;
            out.push_back({variant.name + " as LPC" + lpcPartTable[row].partName, variant, row});
        }
        if (!matched)
            *unmatched += QByteArray(" ") + model.name.c_str();
    }
    return out;
}

QByteArray report(const std::string &label, const std::vector<std::string> &found)
{
    QByteArray text;
    for (const std::string &d : found)
        text += QByteArray("\n  ") + label.c_str() + ": " + d.c_str();
    return text;
}

}  // namespace

using ModelChange = std::function<void(lpcsim::ChipModel &)>;
Q_DECLARE_METATYPE(ModelChange)

class TestTablesCrosscheck : public QObject {
    Q_OBJECT
private slots:
    // Every ROM model but the one meant to be unknown is a catalogue part, and each agrees with
    // its catalogue row on every fact; all differences are listed at once.
    void simModelsAgreeWithTheCatalogue()
    {
        QByteArray unmatched;
        const std::vector<Pairing> pairs = pairings(&unmatched);
        QCOMPARE(unmatched, QByteArray(" unknown"));
        int found = 0;
        for (const Pairing &p : pairs) {
            for (const std::string &d : differences(simFacts(p.model), hostFacts(p.row))) {
                qWarning("%s: %s", p.label.c_str(), d.c_str());  // QVERIFY2 would cut a long list short
                ++found;
            }
        }
        QVERIFY2(found == 0, "the two tables differ in the facts listed above");
    }

    // The comparison sees each fact: a model row changed in one fact differs in that fact alone.
    void eachFactIsCompared_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("fact");
        QTest::addColumn<ModelChange>("change");
        using M = lpcsim::ChipModel;
        auto row = [](const char *model, const char *fact, ModelChange change) {
            QTest::newRow((std::string(model) + ": " + fact).c_str())
                << QString(model) << QString(fact) << change;
        };
        row("lpc2148", "flash banks and sectors", [](M &m) { m.banks[0].sectorSizes.pop_back(); });
        row("lpc4357", "flash banks and sectors", [](M &m) { m.banks[1].base = 0x1B100000; });
        row("lpc1768", "local RAM bytes", [](M &m) { m.ram[0].size = 64 * 1024; });
        row("lpc2378", "local RAM start", [](M &m) { m.ram[0].base = 0x7FD00000; });
        row("lpc1114", "CRP word address", [](M &m) { m.crpOffset = 0x1FC; });
        row("lpc2103", "NO_ISP", [](M &m) { m.knowsNoIsp = true; });
        row("lpc1343", "ISP RAM from", [](M &m) { m.ispWorkspaceLow = 0x10000118; });
        row("lpc812", "ISP RAM to", [](M &m) { m.ispWorkspaceHigh = 0x10000300; });
        row("lpc812", "ISP stack and flash commands at the top of RAM", [](M &m) { m.ispStackAtTop = true; });
        row("lpc1857", "largest copy", [](M &m) { m.copySizes.push_back(8192); });
        row("lpc1110", "smallest copy", [](M &m) { m.copySizes.insert(m.copySizes.begin(), 128); });
        row("lpc812", "copy boundary", [](M &m) { m.copyAlign = 256; });
        row("lpc1768", "checksum slot", [](M &m) { m.checksumSlot = 0x14; });
        row("lpc4357", "bank argument", [](M &m) { m.bankArgument = false; });
        row("lpc1343", "N (serial number)", [](M &m) { m.hasSerialCommand = true; });
        row("lpc1768", "S (read CRC)", [](M &m) { m.readCrc = true; });
        row("lpc1768", "boot ROM window at 0", [](M &m) { m.romWindowBytes = 256; });
        row("lpc2148", "boot ROM window at 0", [](M &m) { m.vectorsRemapped = false; });
        row("lpc812", "boot ROM window at 0", [](M &m) { m.romWindowBytes = 512; });
        row("lpc1114", "binary W/R data", [](M &m) { m.binaryData = true; });
    }

    void eachFactIsCompared()
    {
        QFETCH(QString, model);
        QFETCH(QString, fact);
        QFETCH(ModelChange, change);
        QByteArray unmatched;
        for (const Pairing &p : pairings(&unmatched)) {
            if (p.model.name != model.toStdString() || p.model.flashConfig != 0)
                continue;
            lpcsim::ChipModel changed = p.model;
            change(changed);
            const std::vector<std::string> found = differences(simFacts(changed), hostFacts(p.row));
            QVERIFY2(found.size() == 1, report(p.label, found));
            QCOMPARE(QString::fromStdString(found[0]).section(':', 0, 0), fact);
            return;
        }
        QFAIL("model not paired with a catalogue row");
    }
};

QTEST_APPLESS_MAIN(TestTablesCrosscheck)
#include "test_tables_crosscheck.moc"
