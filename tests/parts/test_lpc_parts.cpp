// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC part catalogue: rows as NXP lists the parts, lookups by part ID and the texts.
#include <QTest>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "parts/flash_map.h"
#include "parts/lpc_parts.h"
#include "parts/read_protection.h"

namespace {

// One row of the spot check. row indexes lpcPartTable, and the other members are compared with the
// fields of that entry. name is stored without the LPC prefix, which DescribePart puts in front of
// it. flashKiB and ramKiB count KiB, whereas maxCopySize is compared with the table's figure as it
// stands.
struct ExpectedRow {
    int row;
    uint32_t partId;
    const char *name;
    int flashKiB, ramKiB, sectorCount, maxCopySize, family;
};

// Taken row by row from the catalogue's source list, at least one row of every size group. The
// parts the simulated chip models are held against its model table instead (tests/crosscheck).
const ExpectedRow spotChecks[] = {
    {1, 0x00008100, "810M021FN8", 4, 1, 4, 256, FAMILY_LPC8XX},
    {2, 0x00008110, "811M001FDH16", 8, 2, 8, 1024, FAMILY_LPC8XX},
    {6, 0x2500102B, "1102", 32, 8, 8, 4096, FAMILY_LPC11XX},
    {8, 0x1A07102B, "1110.../002", 4, 1, 1, 1024, FAMILY_LPC11XX},
    {13, 0x00010013, "1111.../103", 8, 2, 2, 1024, FAMILY_LPC11XX},
    {16, 0x00010012, "1111.../203", 8, 4, 2, 1024, FAMILY_LPC11XX},
    {21, 0x00020023, "1112.../103", 16, 2, 4, 1024, FAMILY_LPC11XX},
    {24, 0x00020022, "1112.../203", 16, 4, 4, 1024, FAMILY_LPC11XX},
    {27, 0x00030032, "1113.../203", 24, 4, 6, 1024, FAMILY_LPC11XX},
    {30, 0x00030030, "1113.../303", 24, 8, 6, 1024, FAMILY_LPC11XX},
    {34, 0x2540902B, "1114.../202", 32, 4, 8, 1024, FAMILY_LPC11XX},
    {38, 0x00040040, "1114.../303", 32, 8, 8, 4096, FAMILY_LPC11XX},
    {39, 0x00040060, "1114.../323", 48, 8, 12, 4096, FAMILY_LPC11XX},
    {40, 0x00040070, "1114.../333", 56, 8, 14, 4096, FAMILY_LPC11XX},
    {41, 0x00050080, "1115.../303", 64, 8, 16, 4096, FAMILY_LPC11XX},
    {44, 0x1431102B, "11C22.../301", 16, 8, 4, 4096, FAMILY_LPC11XX},
    {46, 0x293E902B, "11E11FHN33/101", 8, 4, 2, 1024, FAMILY_LPC11XX},
    {49, 0x2980102B, "11E14(FHN33,FBD48,FBD64)/401", 32, 10, 8, 4096, FAMILY_LPC11XX},
    {50, 0x00009C41, "11E36(FBD64,FHN33)/501", 96, 12, 24, 4096, FAMILY_LPC11XX},
    {52, 0x00007C41, "11E37(FBD48,FBD64)/501", 128, 12, 32, 4096, FAMILY_LPC11XX},
    {54, 0x295C802B, "11U12(FHN33,FBD48)/201", 16, 6, 4, 4096, FAMILY_LPC11XX},
    {56, 0x297A802B, "11U13FBD48/201", 24, 6, 6, 4096, FAMILY_LPC11XX},
    {60, 0x2998802B, "11U14(FBD,FET)48/201", 32, 6, 8, 4096, FAMILY_LPC11XX},
    {62, 0x2988402B, "11U24(FHI33,FBD48,FET48)/301", 32, 8, 8, 4096, FAMILY_LPC11XX},
    {64, 0x0003D440, "11U34(FHN33,FBD48)/311", 40, 8, 10, 4096, FAMILY_LPC11XX},
    {65, 0x0001CC40, "11U34(FHN33,FBD48)/421", 48, 10, 12, 4096, FAMILY_LPC11XX},
    {67, 0x0000BC40, "11U35(FHI33,FET48)/501", 64, 12, 16, 4096, FAMILY_LPC11XX},
    {68, 0x00019C40, "11U36(FBD48,FBD64)/401", 96, 10, 24, 4096, FAMILY_LPC11XX},
    {71, 0x00007C40, "11U37FBD64/501", 128, 12, 32, 4096, FAMILY_LPC11XX},
    {35, 0x00040042, "1114.../203", 32, 4, 8, 4096, FAMILY_LPC11XX},
    {72, 0x3640C02B, "1224.../101", 32, 4, 8, 2048, FAMILY_LPC11XX},
    {75, 0x3652002B, "1225.../321", 80, 8, 20, 4096, FAMILY_LPC11XX},
    {77, 0x3670002B, "1227", 128, 8, 32, 4096, FAMILY_LPC11XX},
    {79, 0x1816902B, "1311/01", 8, 4, 2, 1024, FAMILY_LPC13XX},
    {82, 0x3A010523, "1315", 32, 8, 8, 4096, FAMILY_LPC13XX},
    {85, 0x3D01402B, "1342", 16, 4, 4, 1024, FAMILY_LPC13XX},
    {89, 0x08020543, "1347", 64, 8, 16, 4096, FAMILY_LPC13XX},
    {90, 0x25001118, "1751", 32, 8, 8, 4096, FAMILY_LPC17XX},
    {92, 0x25011722, "1754", 128, 32, 18, 4096, FAMILY_LPC17XX},
    {96, 0x26012033, "1763", 256, 64, 22, 4096, FAMILY_LPC17XX},
    {103, 0x27011132, "1774", 128, 40, 18, 4096, FAMILY_LPC17XX},
    {104, 0x27191F43, "1776", 256, 80, 22, 4096, FAMILY_LPC17XX},
    {110, 0x281D3F47, "1788", 512, 96, 30, 4096, FAMILY_LPC17XX},
    {111, 0xF00B1B3F, "1810", 0, 32, 0, 4096, FAMILY_LPC18XX},
    {113, 0xF001D830, "1813", 512, 32, 11, 4096, FAMILY_LPC18XX},
    {114, 0xF001D830, "1815", 768, 32, 13, 4096, FAMILY_LPC18XX},
    {122, 0xF001DA30, "1833", 512, 32, 11, 4096, FAMILY_LPC18XX},
    {128, 0xFFF0FF12, "2104", 128, 16, 15, 8192, FAMILY_LPC2XXX},
    {130, 0xFFF0FF32, "2106", 128, 64, 15, 8192, FAMILY_LPC2XXX},
    {131, 0x0201FF01, "2109", 64, 8, 8, 4096, FAMILY_LPC2XXX},
    {135, 0x0201FF13, "2129", 256, 16, 17, 8192, FAMILY_LPC2XXX},
    {137, 0x0002FF11, "2132", 64, 16, 9, 4096, FAMILY_LPC2XXX},
    {140, 0x0002FF25, "2138", 512, 32, 27, 4096, FAMILY_LPC2XXX},
    {144, 0x0402FF23, "2146", 256, 40, 15, 4096, FAMILY_LPC2XXX},
    {149, 0x0401FF12, "2212", 128, 16, 15, 8192, FAMILY_LPC2XXX},
    {153, 0x1600F701, "2361", 128, 34, 11, 4096, FAMILY_LPC2XXX},
    {156, 0x1600F902, "2364", 128, 34, 11, 4096, FAMILY_LPC2XXX},
    {157, 0x1600E823, "2365", 256, 58, 15, 4096, FAMILY_LPC2XXX},
    {160, 0x1600E825, "2367", 512, 58, 28, 4096, FAMILY_LPC2XXX},
    {168, 0x1800F935, "2387", 512, 98, 28, 4096, FAMILY_LPC2XXX},
    {171, 0x1600FF30, "2460", 0, 98, 0, 4096, FAMILY_LPC2XXX},
    {174, 0x1701FF35, "2478", 512, 98, 28, 4096, FAMILY_LPC2XXX},
    {175, 0xA00A8B3F, "4310", 0, 168, 0, 4096, FAMILY_LPC43XX},
    {177, 0xA00BCB3F, "4313", 512, 104, 11, 4096, FAMILY_LPC43XX},
    {179, 0xA001CB3F, "4317", 1024, 136, 15, 4096, FAMILY_LPC43XX},
    {180, 0xA0008B3C, "4320", 0, 200, 0, 4096, FAMILY_LPC43XX},
    {183, 0xA001CB3C, "4325", 768, 136, 13, 4096, FAMILY_LPC43XX},
    {185, 0xA0000A30, "4330", 0, 264, 0, 4096, FAMILY_LPC43XX},
    {186, 0xA001CA30, "4333", 512, 512, 11, 4096, FAMILY_LPC43XX},
};

// Rows whose part ID a later row repeats, and the row a lookup finds instead.
const std::map<int, int> shadowedRows = {
    {57, 59}, {58, 60}, {112, 126}, {113, 126}, {114, 126}, {115, 126}, {117, 126},
    {118, 126}, {119, 126}, {120, 126}, {125, 126}, {122, 123}, {176, 177}, {178, 179},
    {181, 182}, {183, 184}, {186, 187}, {189, 190},
};

// Row 0 is not listed although it has no flash either; everyRowHasItsFamilyAndFlashOrNone adds it
// separately. The rows here are real parts and still need a name and a sector list in the table.
const std::set<int> rowsWithoutFlash = {111, 116, 121, 124, 147, 148, 171, 173, 175, 180, 185, 188};

// Gives the family a row must have from its position alone, so that the table's family column is
// checked against something other than itself. Inserting a part shifts every later row, and then
// these ranges, spotChecks, shadowedRows and the row numbers in the tests below have to move with
// it.
int familyOfRow(int row)
{
    struct Range { int first, last, family; };
    // Both ends are inclusive, and the ranges follow one another without a gap from 0 to 190, so
    // their order does not affect the result.
    static const Range ranges[] = {
        {0, 0, FAMILY_NONE},        {1, 5, FAMILY_LPC8XX},      {6, 77, FAMILY_LPC11XX},
        {78, 89, FAMILY_LPC13XX},   {90, 110, FAMILY_LPC17XX},  {111, 126, FAMILY_LPC18XX},
        {127, 174, FAMILY_LPC2XXX}, {175, 190, FAMILY_LPC43XX},
    };
    for (const Range &r : ranges) {
        if (row >= r.first && row <= r.last)
            return r.family;
    }
    // Reached only by a row outside 0..190, for example one appended to the table before a range
    // here covers it.
    return -1;
}

// Expands pairs of count and size into one entry per sector: {{8, 8192}, {7, 65536}} becomes eight
// entries of 8192 followed by seven of 65536, 15 in all. The zero that ends a list in the part
// table is not added.
std::vector<int32_t> runs(std::initializer_list<std::pair<int, int32_t>> list)
{
    std::vector<int32_t> sizes;
    for (const auto &run : list)
        sizes.insert(sizes.end(), size_t(run.first), run.second);
    return sizes;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. The order matters because the catalogue keeps
// state between calls: an ID that is not found stays behind and changes the text of row 0. A new
// test that looks up an unknown ID therefore belongs after the first slot.
class TestLpcParts : public QObject {
    Q_OBJECT
private slots:
    // Must run before any lookup of an unknown ID.
    void rowZeroTextBeforeAnyUnknownLookup()
    {
        // The text has no ID as long as no lookup has failed. After a failure the same call gives
        // a longer text such as "Unknown part, ID 0x12345678", so this state cannot be tested
        // again later in the run.
        QCOMPARE(DescribePart(0), "Unknown part");
    }

    // Checks the table field and the matching GetPart function together where there is one, so
    // that neither can drift from the other. The part ID, the name and maxCopySize are read from
    // the table only.
    void spotCheckedRows()
    {
        for (const ExpectedRow &e : spotChecks) {
            const LpcPartInfo &row = lpcPartTable[e.row];
            const QByteArray where = "row " + QByteArray::number(e.row);
            QVERIFY2(row.partId == e.partId, where);
            // The null test comes first because strcmp must not be given a null pointer; a row
            // that lost its name then fails with its number instead of crashing the run.
            QVERIFY2(row.partName && std::strcmp(row.partName, e.name) == 0, where);
            QVERIFY2(row.flashKiB == e.flashKiB && GetPartFlashKiB(e.row) == e.flashKiB, where);
            QVERIFY2(row.ramKiB == e.ramKiB && GetPartRamKiB(e.row) == e.ramKiB, where);
            QVERIFY2(row.sectorCount == e.sectorCount && GetPartSectorCount(e.row) == e.sectorCount, where);
            QVERIFY2(row.maxCopySize == e.maxCopySize, where);
            QVERIFY2(row.family == e.family && GetPartFamily(e.row) == e.family, where);
        }
    }

    void everyRowHasItsFamilyAndFlashOrNone()
    {
        for (int row = 0; row < LPC_PART_ROWS; ++row) {
            const QByteArray where = "row " + QByteArray::number(row);
            QVERIFY2(GetPartFamily(row) == familyOfRow(row), where);
            // The comparisons below work in both directions: a listed row with flash fails, and so
            // does a row without flash that is missing from the list. Flash size and sector count
            // have to be zero together.
            const bool noFlash = row == 0 || rowsWithoutFlash.count(row) != 0;
            QVERIFY2((GetPartFlashKiB(row) == 0) == noFlash, where);
            QVERIFY2((GetPartSectorCount(row) == 0) == noFlash, where);
            QVERIFY2((lpcPartTable[row].partName == nullptr) == (row == 0), where);
            // Only row 0 may have a null list. Parts without flash keep one too, and
            // sectorSizeLists and sectorsAddUpToTheFlash rely on that when they read the list of
            // every row from 1 on without a null test.
            QVERIFY2((lpcPartTable[row].sectorSizes == nullptr) == (row == 0), where);
        }
        QCOMPARE(GetPartRamKiB(0), 0);
        QCOMPARE(lpcPartTable[0].partId, 0u);
    }

    void secondIdentificationWords()
    {
        // Holds only the words that are not zero. Rows 115, 120, 123 and 126, for instance, are
        // absent and must have 0, which is a real value for them: the LPC1857 in row 126 is found
        // by the configuration word 0x00.
        const std::map<int, uint32_t> partId2 = {{112, 0x80}, {117, 0x80}, {113, 0x44}, {118, 0x44},
                                                 {114, 0x22}, {119, 0x22},
                                                 {122, 0x44}, {125, 0x44}, {176, 0x80}, {181, 0x80},
                                                 {177, 0x44}, {182, 0x44}, {186, 0x44}, {189, 0x44},
                                                 {178, 0x22}, {183, 0x22}};
        for (int row = 0; row < LPC_PART_ROWS; ++row) {
            const auto found = partId2.find(row);
            const QByteArray where = "row " + QByteArray::number(row);
            QVERIFY2(lpcPartTable[row].partId2 == (found == partId2.end() ? 0u : found->second), where);
            // The flag goes by family, not by the word's value, because 0 can mean either a
            // configuration of 0x00 or a part that has no second word. Rows without flash in these
            // two families carry the flag as well.
            const bool withFlag = familyOfRow(row) == FAMILY_LPC18XX || familyOfRow(row) == FAMILY_LPC43XX;
            QVERIFY2(lpcPartTable[row].partId2Flag == (withFlag ? 1u : 0u), where);
        }
    }

    void sectorSizeLists()
    {
        struct Group { int first, last; std::vector<int32_t> sizes; };
        // The groups cover rows 1 to 190 without a gap. Several parts of different size share one
        // pattern: row 1 has 4 sectors and row 2 has 8, yet both lists must begin with sixteen
        // entries of 1024.
        const std::vector<Group> groups = {
            {1, 5, runs({{16, 1024}})},
            {6, 77, runs({{32, 4096}})},
            {78, 110, runs({{16, 4096}, {14, 32768}})},
            {111, 126, runs({{8, 8192}, {7, 65536}})},
            {127, 127, runs({{8, 4096}})},
            {128, 130, runs({{15, 8192}})},
            {131, 131, runs({{8, 8192}})},
            {132, 133, runs({{15, 8192}})},
            {134, 135, runs({{8, 8192}, {2, 65536}, {7, 8192}})},
            {136, 145, runs({{8, 4096}, {14, 32768}, {6, 4096}})},
            {146, 146, runs({{8, 8192}, {2, 65536}, {7, 8192}})},
            {147, 149, runs({{15, 8192}})},
            {150, 152, runs({{8, 8192}, {2, 65536}, {7, 8192}})},
            {153, 174, runs({{8, 4096}, {14, 32768}, {6, 4096}})},
            {175, 190, runs({{8, 8192}, {7, 65536}})},
        };
        for (const Group &group : groups) {
            for (int row = group.first; row <= group.last; ++row) {
                const int32_t *sizes = lpcPartTable[row].sectorSizes;
                // Compares the whole pattern, even beyond the row's own sector count, so every
                // list must hold at least that many entries. The zero behind the last one is not
                // checked here; the next test depends on it.
                for (size_t i = 0; i < group.sizes.size(); ++i)
                    QVERIFY2(sizes[i] == group.sizes[i], QByteArray("row ") + QByteArray::number(row) +
                                                             " sector " + QByteArray::number(int(i)));
            }
        }
    }

    // Every row's sector list covers its sector count, and the sectors add up to the flash the
    // row names: per bank on the two-bank parts, and on the others the whole array less at most
    // the 12 KiB where an LPC2xxx boot ROM sits at the top (LPC2148: 500 of 512 KiB).
    void sectorsAddUpToTheFlash()
    {
        // Starts at 1 because row 0 has neither a name for the message nor a sector list to walk.
        for (int row = 1; row < LPC_PART_ROWS; ++row) {
            const LpcPartInfo &part = lpcPartTable[row];
            const QByteArray where = "row " + QByteArray::number(row) + " LPC" + part.partName;
            int listed = 0;
            // A size of 0 ends the list, and the loop has no other bound. A list without that zero
            // would be read past its end.
            while (part.sectorSizes[listed] != 0)
                ++listed;
            // More entries than sectors are fine, since a list may serve larger parts too; fewer
            // would leave the part's last sectors without a size.
            QVERIFY2(listed >= part.sectorCount, where);
            const qint64 flash = qint64(part.flashKiB) * 1024;
            // Bank bytes count one bank only. The LPC4357 has 0x80000 bytes in each of 2 banks,
            // which makes the 1024 KiB of its row, while the LPC4312 has the same 0x80000 in a
            // single bank and so 512 KiB.
            const qint64 programmable = qint64(GetPartBankBytes(row)) * GetPartBankCount(row);
            const bool twoBanks = part.family == FAMILY_LPC18XX || part.family == FAMILY_LPC43XX;
            // Outside the LPC2xxx the match must be exact. Within it the LPC2148 sits right at the
            // limit: 8 * 4 + 14 * 32 + 5 * 4 = 500 KiB, 12 KiB below 512. The LPC2129 gives 8 * 8
            // + 2 * 64 + 7 * 8 = 248 of 256 KiB, and the LPC2146 lacks nothing.
            if (twoBanks || part.family != FAMILY_LPC2XXX)
                QVERIFY2(programmable == flash, where + " sectors give " + QByteArray::number(programmable));
            else
                QVERIFY2(programmable <= flash && flash - programmable <= 12 * 1024,
                         where + " sectors give " + QByteArray::number(programmable));
        }
    }

    void flashBanksAndSectors_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<uint>("address");
        QTest::addColumn<uint>("length");
        // With -1 the two sector columns are only fillers, since the test returns before it uses
        // them.
        QTest::addColumn<int>("bank");   // -1: not inside one bank
        QTest::addColumn<int>("firstSector");
        QTest::addColumn<int>("lastSector");
        // The pair of rows around 500 KiB fixes the upper edge: a range that ends with the last
        // programmable byte is accepted, and one byte more is refused as a whole instead of being
        // cut short.
        QTest::newRow("LPC2148 whole") << 145 << 0u << 500u * 1024 << 0 << 0 << 26;
        QTest::newRow("LPC2148 into the boot block") << 145 << 0u << 500u * 1024 + 1 << -1 << 0 << 0;
        QTest::newRow("LPC2148 at 0x8000") << 145 << 0x8000u << 0x100u << 0 << 8 << 8;
        // Starts on the last byte of sector 7 and ends at 0x7FFF + 0x8002 - 1 = 0x10000, the first
        // byte of sector 9. The range thus takes in all of the 32 KiB sector 8 and one byte on
        // either side.
        QTest::newRow("LPC2148 32K sectors") << 145 << 0x7FFFu << 0x8002u << 0 << 7 << 9;
        QTest::newRow("LPC1768 at 0x10000") << 101 << 0x10000u << 0x8001u << 0 << 16 << 17;
        // The offset in bank B is 0x2000, the start of sector 1. The last byte is at offset
        // 0x11FFF, behind the eight 8 KiB sectors that end at 0x10000, and so in sector 8, the
        // first of 64 KiB. Sector numbers start again at 0 in each bank.
        QTest::newRow("LPC4357 bank B") << 190 << 0x1B002000u << 0x10000u << 1 << 1 << 8;
        // Both ends lie in flash, but bank A stops at 0x1A07FFFF and the range runs on to
        // 0x1A080FFF. A range must fit into one bank, so a caller has to split its work by bank.
        QTest::newRow("LPC4357 across the banks") << 190 << 0x1A07F000u << 0x2000u << -1 << 0 << 0;
        QTest::newRow("LPC4312 has no bank B") << 176 << 0x1B000000u << 4u << -1 << 0 << 0;
        QTest::newRow("RAM address") << 145 << 0x40000000u << 4u << -1 << 0 << 0;
        QTest::newRow("no flash") << 147 << 0u << 4u << -1 << 0 << 0;
    }

    void flashBanksAndSectors()
    {
        QFETCH(int, row);
        QFETCH(uint, address);
        QFETCH(uint, length);
        QFETCH(int, bank);
        QFETCH(int, firstSector);
        QFETCH(int, lastSector);
        int foundBank = -1;
        uint32_t bankStart = 0;
        QCOMPARE(FindFlashBank(row, address, length, &foundBank, &bankStart), bank >= 0);
        // A refused range has no bank start to count from, so there is no sector to look up.
        if (bank < 0)
            return;
        QCOMPARE(foundBank, bank);
        // GetPartSectorAt takes an offset within the bank, not an address, hence the subtraction
        // of the bank start that FindFlashBank returned.
        QCOMPARE(GetPartSectorAt(row, address - bankStart), firstSector);
        // The - 1 selects the last byte of the range. Without it a range ending on a sector
        // boundary would name the following sector, and the whole LPC2148 would ask for offset 500
        // * 1024, behind its last sector 26.
        QCOMPARE(GetPartSectorAt(row, address - bankStart + length - 1), lastSector);
    }

    // The SRAM block W and the loaders use, where the data sheets give a part less there than its
    // RAM figure or than its siblings (the simulated parts: tests/crosscheck).
    void localRam_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("kib");
        QTest::newRow("LPC1114/203: /2xx, 4 kB") << 35 << 4;
        QTest::newRow("LPC11U14/201: 4 kB main + 2 kB USB SRAM") << 60 << 4;
        QTest::newRow("LPC11U24/401: 8 kB main + 2 kB USB SRAM") << 63 << 8;
        QTest::newRow("LPC1224") << 72 << 4;
        QTest::newRow("LPC1227") << 77 << 8;
        QTest::newRow("LPC1754: 16 kB local + 16 kB AHB SRAM") << 92 << 16;
        QTest::newRow("LPC2364: 8 kB local") << 156 << 8;
    }

    // The second check holds the local block to the part's total: the LPC1754 has 16 of its 32 KiB
    // there, the LPC2364 only 8 of 34.
    void localRam()
    {
        QFETCH(int, row);
        QFETCH(int, kib);
        QCOMPARE(GetPartLocalRamKiB(row), kib);
        QVERIFY(GetPartLocalRamKiB(row) <= GetPartRamKiB(row));
    }

    // LPC18xx/43xx: the first word is shared by parts with different flash; the flash
    // configuration word picks the part, and with it the banks and sectors that are erased.
    void partByBothWords_data()
    {
        QTest::addColumn<uint>("partId");
        QTest::addColumn<bool>("hasConfig");
        QTest::addColumn<uint>("config");
        QTest::addColumn<QString>("name");  // empty: no part
        QTest::addColumn<int>("banks");
        QTest::addColumn<int>("sectors");
        QTest::addColumn<uint>("bankBytes");
        QTest::newRow("LPC4357") << 0xA001C830u << true << 0x00u << "4357" << 2 << 15 << 0x80000u;
        QTest::newRow("LPC4353") << 0xA001C830u << true << 0x44u << "4353" << 2 << 11 << 0x40000u;
        QTest::newRow("LPC4337") << 0xA001CA30u << true << 0x00u << "4337" << 2 << 15 << 0x80000u;
        QTest::newRow("LPC4333") << 0xA001CA30u << true << 0x44u << "4333" << 2 << 11 << 0x40000u;
        QTest::newRow("LPC4325") << 0xA001CB3Cu << true << 0x22u << "4325" << 2 << 13 << 0x60000u;
        QTest::newRow("LPC4315") << 0xA001CB3Fu << true << 0x22u << "4315" << 2 << 13 << 0x60000u;
        // Sector count and bank size equal those of the LPC4357; only the bank count tells the two
        // layouts apart. Taking such a part for one with two banks would address a bank B that it
        // does not have.
        QTest::newRow("LPC4322: bank A only") << 0xA00BCB3Cu << true << 0x80u << "4322" << 1 << 15 << 0x80000u;
        QTest::newRow("LPC4323") << 0xA00BCB3Cu << true << 0x44u << "4323" << 2 << 11 << 0x40000u;
        QTest::newRow("LPC4312: bank A only") << 0xA00BCB3Fu << true << 0x80u << "4312" << 1 << 15 << 0x80000u;
        QTest::newRow("LPC1857") << 0xF001D830u << true << 0x00u << "1857" << 2 << 15 << 0x80000u;
        QTest::newRow("LPC1853") << 0xF001D830u << true << 0x44u << "1853" << 2 << 11 << 0x40000u;
        QTest::newRow("LPC1825") << 0xF001D830u << true << 0x22u << "1825" << 2 << 13 << 0x60000u;
        QTest::newRow("LPC1822: bank A only") << 0xF001D830u << true << 0x80u << "1822" << 1 << 15 << 0x80000u;
        QTest::newRow("LPC1833") << 0xF001DA30u << true << 0x44u << "1833" << 2 << 11 << 0x40000u;
        QTest::newRow("only the low byte counts") << 0xA001C830u << true << 0xFFFFFF44u << "4353" << 2 << 11 << 0x40000u;
        // A word that no row lists must give no part, even though the first word is known. Picking
        // a similar part would settle the banks and sectors to be erased by a guess.
        QTest::newRow("unlisted configuration") << 0xA001C830u << true << 0x11u << "" << 0 << 0 << 0u;
        // The config column is 0 here, the same value that selects the LPC4357 four rows of this
        // ID further up, and only hasConfig differs. A word that was not read must not count as
        // 0x00.
        QTest::newRow("second word missing") << 0xA001C830u << false << 0u << "" << 0 << 0 << 0u;
        QTest::newRow("no flash: any configuration") << 0xA0000830u << true << 0xFFu << "4350" << 0 << 0 << 0u;
        QTest::newRow("one-word family ignores it") << 0x26013F37u << true << 0x44u << "1768" << 1 << 30 << 0x80000u;
    }

    void partByBothWords()
    {
        QFETCH(uint, partId);
        QFETCH(bool, hasConfig);
        QFETCH(uint, config);
        QFETCH(QString, name);
        QFETCH(int, banks);
        QFETCH(int, sectors);
        QFETCH(uint, bankBytes);
        // Starts at -1, which is no row, so the check for 0 below also proves that a failed lookup
        // writes the index and does not leave the caller's old value in place.
        int index = -1;
        FindPartByIds(partId, hasConfig, config, index);
        if (name.isEmpty()) {
            QCOMPARE(index, 0);
            return;
        }
        QVERIFY(index > 0);
        QCOMPARE(QString(lpcPartTable[index].partName), name);
        QCOMPARE(GetPartBankCount(index), banks);
        QCOMPARE(GetPartSectorCount(index), sectors);
        QCOMPARE(GetPartBankBytes(index), bankBytes);
    }

    // FindPartById knows the first word only, so of several rows with one ID it can return just
    // one. The parts with 0xF001D830, among them rows 113 and 114, all come back as row 126.
    // FindPartByIds is what tells them apart.
    void lookupFindsTheLastRowWithAnId()
    {
        for (int row = 1; row < LPC_PART_ROWS; ++row) {
            const auto shadowed = shadowedRows.find(row);
            // shadowedRows names the final row directly, not the next one with the same ID, so one
            // step is enough. A row that is not listed must find itself.
            const int expected = shadowed == shadowedRows.end() ? row : shadowed->second;
            int index = -1;
            FindPartById(lpcPartTable[row].partId, index);
            QVERIFY2(index == expected, QByteArray("row ") + QByteArray::number(row) + " found as " +
                                            QByteArray::number(index));
        }
    }

    void lookups_data()
    {
        QTest::addColumn<uint>("partId");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("LPC1768") << 0x26013F37u << 101 << "LPC1768, 512 kiB ROM / 64 kiB SRAM";
        QTest::newRow("shared LPC18xx ID") << 0xF001D830u << 126 << "LPC1857, 1024 kiB ROM / 32 kiB SRAM";
        QTest::newRow("shared LPC11U14 ID") << 0x0998802Bu << 59 << "LPC11U14(FBD,FET)48/201, 32 kiB ROM / 6 kiB SRAM";
        QTest::newRow("shared LPC43xx ID") << 0xA001CB3Fu << 179 << "LPC4317, 1024 kiB ROM / 136 kiB SRAM";
        QTest::newRow("part without flash") << 0xA0000830u << 188 << "LPC4350, 0 kiB ROM / 264 kiB SRAM";
        QTest::newRow("unknown ID") << 0x12345678u << 0 << "Unknown part, ID 0x12345678";
        // Row 0 holds the part ID 0, so a search that included it would count this as a hit. The
        // ID in the text shows that it was handled as a failed lookup, with all eight digits
        // printed.
        QTest::newRow("ID 0 never matches row 0") << 0u << 0 << "Unknown part, ID 0x00000000";
        QTest::newRow("unknown ID, hex letters") << 0xDEADBEEFu << 0 << "Unknown part, ID 0xDEADBEEF";
    }

    void lookups()
    {
        QFETCH(uint, partId);
        QFETCH(int, index);
        QFETCH(QString, text);
        int found = -1;
        QCOMPARE(QString(FindPartById(partId, found)), text);
        QCOMPARE(found, index);
    }

    void descriptions_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("190") << 190 << "LPC4357, 1024 kiB ROM / 512 kiB SRAM";
        QTest::newRow("1") << 1 << "LPC810M021FN8, 4 kiB ROM / 1 kiB SRAM";
        QTest::newRow("shadowed row still described") << 112 << "LPC1812, 512 kiB ROM / 32 kiB SRAM";
        // 191 and -1 lie just outside the valid indexes 0..190 and must give an empty text. Row 0
        // is left out of these cases because its text depends on the lookups made before.
        QTest::newRow("191") << 191 << "";
        QTest::newRow("-1") << -1 << "";
    }

    void descriptions()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QCOMPARE(QString(DescribePart(index)), text);
    }

    // Makes its own failed lookup first, so the unknown IDs left behind by the earlier tests do
    // not affect the result.
    void rowZeroNamesTheLastUnknownId()
    {
        int index = -1;
        FindPartById(0x0BADC0DE, index);
        FindPartById(0x26013F37, index);  // a known part does not change the unknown ID
        QCOMPARE(DescribePart(0), "Unknown part, ID 0x0BADC0DE");
    }

    // The pointer from FindPartById must still show its own text after DescribePart has written
    // another one, so a caller can use one result of each at the same time. Nothing here promises
    // that a text survives a second call of the same function.
    void lookupAndDescriptionUseSeparateBuffers()
    {
        int index = -1;
        const char *found = FindPartById(0x26013F37, index);
        DescribePart(190);
        QCOMPARE(found, "LPC1768, 512 kiB ROM / 64 kiB SRAM");
    }

    // Fixes the longest catalogue text, which any buffer for these descriptions has to hold: 57
    // characters, or 58 bytes with the terminating zero. A longer part name or a wider number
    // fails here and calls for a look at the buffer sizes.
    void longestDescriptionIsRow49()
    {
        int longestRow = 0;
        size_t longest = 0;
        for (int row = 1; row < LPC_PART_ROWS; ++row) {
            const size_t length = std::strlen(DescribePart(row));
            // The strict comparison keeps the first row among texts of equal length, so a later
            // row that also reaches 57 would not change the result.
            if (length > longest) {
                longest = length;
                longestRow = row;
            }
        }
        QCOMPARE(longestRow, 49);
        QCOMPARE(longest, size_t(57));
    }

    // The CRP word's levels per series: NO_ISP only where the boot ROM knows it.
    void readProtectionLevels_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<uint>("word");
        QTest::addColumn<QString>("level");
        QTest::newRow("LPC2148 CRP1") << 145 << uint(CRP1_WORD) << "CRP1";
        QTest::newRow("LPC2364 CRP3") << 156 << uint(CRP3_WORD) << "CRP3";
        QTest::newRow("LPC2148 NO_ISP word is data") << 145 << uint(NO_ISP_WORD) << "none";
        QTest::newRow("LPC1768 NO_ISP") << 101 << uint(NO_ISP_WORD) << "NO_ISP";
        QTest::newRow("LPC812 CRP2") << 5 << uint(CRP2_WORD) << "CRP2";
        QTest::newRow("LPC4357 NO_ISP word is data") << 190 << uint(NO_ISP_WORD) << "none";
        QTest::newRow("erased word") << 35 << 0xFFFFFFFFu << "none";
        // Row 0 has no family and therefore no protection levels, so even a valid CRP3 word reads
        // as none when the part is unknown.
        QTest::newRow("no part") << 0 << uint(CRP3_WORD) << "none";
    }
    // Tests the two steps as one: crpLevelOfWord judges the word by the part's row, and
    // crpLevelName turns the level into the text. A failure here can come from either of them.
    void readProtectionLevels()
    {
        QFETCH(int, row);
        QFETCH(uint, word);
        QFETCH(QString, level);
        QCOMPARE(QString::fromLatin1(crpLevelName(crpLevelOfWord(row, word))), level);
    }
};

// Creates a main function without an application object, which is enough for tests that need no
// event loop. The moc include after it is required because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_APPLESS_MAIN(TestLpcParts)
#include "test_lpc_parts.moc"
