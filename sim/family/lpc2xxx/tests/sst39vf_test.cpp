// SPDX-License-Identifier: GPL-2.0-or-later
// Command sequences of the SST39VF model that the probe program does not walk through:
// broken unlock sequences, the three-cycle ID exit, and writes while busy.
#include <vector>

#include "sim/cpu/tests/check.h"
#include "sim/family/lpc2xxx/sst39vf.h"

using lpcsim::Sst39vf;

namespace {

// Feeds scripted bus accesses straight to the flash model and compares each read with an expected
// byte. Every scripted case gets a new chip filled with 0x77, so no state carries over between
// cases. The order of reads matters, because a status read uses up one busy step and flips the
// toggle bit. The last part checks on a zero-filled chip how far a sector erase reaches.
struct Access {
    bool write;
    uint32_t address;
    uint8_t data;  // written, or expected on reading
};

struct Case {
    const char *name;
    std::vector<Access> accesses;
};

}  // namespace

int main()
{
    const Access AA{true, 0x5555, 0xAA}, _55{true, 0x2AAA, 0x55};
    // An expected 0x77 means the cell was left alone. Programming 0x0F over 0x77 leaves 0x07,
    // since only bits set in both survive; the two reads before it are status, with DQ6 first set
    // and then clear.
    const Case cases[] = {
        {"wrong second unlock address is no command",
         {AA, {true, 0x2AAB, 0x55}, {true, 0x5555, 0xA0}, {true, 0x10, 0x00}, {false, 0x10, 0x77}}},
        {"ID entry, A0 selects maker or device, three-cycle exit",
         {AA, _55, {true, 0x5555, 0x90}, {false, 0x200, 0xBF}, {false, 0x201, 0xD6}, AA, _55,
          {true, 0x5555, 0xF0}, {false, 0x201, 0x77}}},
        {"command addresses use A14..A0 only",
         {{true, 0xD555, 0xAA}, {true, 0x12AAA, 0x55}, {true, 0x5555, 0xA0}, {true, 0x20, 0x0F},
          {false, 0x20, 0x80 | 0x40}, {false, 0x20, 0x80}, {false, 0x20, 0x07}}},
        {"writes while busy are ignored",
         {AA, _55, {true, 0x5555, 0xA0}, {true, 0x30, 0x70}, AA, _55, {true, 0x5555, 0xA0}, {true, 0x31, 0x00},
          {false, 0x30, 0x80 | 0x40}, {false, 0x30, 0x80}, {false, 0x30, 0x70}, {false, 0x31, 0x77}}},
        {"sector erase reads 0 on DQ7 while busy, then erased",
         {AA, _55, {true, 0x5555, 0x80}, AA, _55, {true, 0x3456, 0x30}, {false, 0x3000, 0x40},
          {false, 0x3000, 0x00}}},
    };
    for (const Case &c : cases) {
        lpcsim_test::context() = c.name;
        std::vector<uint8_t> cells(256 * 1024, 0x77);
        Sst39vf flash({0x80000000, cells.data(), uint32_t(cells.size())}, 0xD6);
        for (const Access &a : c.accesses) {
            if (a.write)
                flash.write(a.address, a.data);
            else
                CHECK_EQ(unsigned(flash.read(a.address)), unsigned(a.data));
        }
    }
    // After the busy reads the erased sector reads 0xFF and its neighbours are untouched.
    lpcsim_test::context() = "sector erase extent";
    // Starting from zeros makes erased cells, which read 0xFF, stand out from their neighbours.
    std::vector<uint8_t> cells(64 * 1024, 0x00);
    Sst39vf flash({0x80000000, cells.data(), uint32_t(cells.size())}, 0xD4);
    // The erase address 0x1800 lies in the middle of a sector, so the model has to round it down
    // to 0x1000.
    for (Access a : {Access{true, 0x5555, 0xAA}, {true, 0x2AAA, 0x55}, {true, 0x5555, 0x80}, {true, 0x5555, 0xAA},
                     {true, 0x2AAA, 0x55}, {true, 0x1800, 0x30}})
        flash.write(a.address, a.data);
    // Reading is what shortens the busy time, so a loop that only tested busy() would never end.
    while (flash.busy())
        flash.read(0);
    // The four addresses sit just outside and just inside both ends of the sector 0x1000 to
    // 0x1FFF.
    CHECK_EQ(unsigned(flash.read(0x0FFF)), 0x00u);
    CHECK_EQ(unsigned(flash.read(0x1000)), 0xFFu);
    CHECK_EQ(unsigned(flash.read(0x1FFF)), 0xFFu);
    CHECK_EQ(unsigned(flash.read(0x2000)), 0x00u);
    return lpcsim_test::result();
}
