// SPDX-License-Identifier: GPL-2.0-or-later
// The simulated Cortex-M machines against the register table taken from NXP's SVD files
// (sim/svd): at reset every register of its family's table is modelled at the table's address
// and reads the table's reset value; and a program that writes a read-only or reads a
// write-only register finds that access in the errors.
#include <cstdio>
#include <cstring>
#include <map>

#include "check.h"
#include "sim/svd/register_table.h"
#include "test_bus.h"

using namespace lpcsim_test;
using lpcsim::CpuSession;
using lpcsim::RunState;
namespace svd = lpcsim::svd;

namespace {

constexpr uint32_t kLoad = 0x10000300, kList = 0x10000800;
constexpr uint32_t kSysAhbClkCtrl = 0x40048080;

struct Access {
    uint32_t address;
    uint32_t value;
    bool write;
};

struct Family {
    const char *name;
    TestChip chip;
    svd::Family family;
    // Blocks whose registers need their clock switched on (SYSAHBCLKCTRL) before any access.
    std::map<std::string, uint32_t> clockBits;
};

// Runs the accesses with register_list; the values read come back in place.
bool runList(TestBus &bus, std::vector<Access> &list)
{
    std::vector<uint8_t> words(4 + 12 * list.size());
    const uint32_t count = uint32_t(list.size());
    std::memcpy(words.data(), &count, 4);
    for (size_t i = 0; i < list.size(); ++i) {
        const uint32_t entry[3] = {list[i].address, list[i].value, list[i].write ? 1u : 0u};
        std::memcpy(&words[4 + 12 * i], entry, 12);
    }
    const std::vector<uint8_t> image = targetImage("register_list");
    CHECK(!image.empty() && bus.load(kLoad, image) && bus.load(kList, words));
    CpuSession session(bus);
    std::string error;
    CHECK(session.start(kLoad, true, &error));
    const RunState state = drive(session, bus, {});
    CHECK_EQ(std::string(stateName(state)), std::string("Restarted"));
    if (state == RunState::Faulted)
        std::printf("fault: %s\n", session.faultText().c_str());
    for (size_t i = 0; i < list.size(); ++i)
        list[i].value = bus.word(kList + 4 + 12 * uint32_t(i) + 4);
    return state == RunState::Restarted;
}

std::string unmodelledNote(const TestBus &bus, uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", address);
    for (const std::string &n : bus.notes)
        if (n.find(std::string("unmodelled peripheral register ") + text) != std::string::npos)
            return n;
    return {};
}

void resetValues(const Family &f)
{
    context() = std::string(f.name) + " at reset";
    std::map<uint32_t, uint8_t> accessAt;
    for (const svd::Register &r : svd::kRegisters)
        if (r.family == f.family)
            accessAt[r.address] |= r.access;
    // Ungated registers first, then the clocks of the gated blocks, then those blocks.
    std::vector<Access> list;
    std::vector<const svd::Register *> rows;
    uint32_t gates = 0;
    for (const auto &gate : f.clockBits)
        gates |= gate.second;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && gates) {
            uint32_t reset = 0;
            for (const svd::Register &r : svd::kRegisters)
                if (r.family == f.family && r.address == kSysAhbClkCtrl)
                    reset = r.reset;
            list.push_back({kSysAhbClkCtrl, reset | gates, true});
            rows.push_back(nullptr);
        }
        for (const svd::Register &r : svd::kRegisters) {
            if (r.family != f.family)
                continue;
            auto gate = f.clockBits.find(r.peripheral);
            if ((gate != f.clockBits.end()) != (pass == 1))
                continue;
            if (r.access & svd::R)
                list.push_back({r.address, 0, false});
            else if (!(accessAt[r.address] & svd::R))
                list.push_back({r.address, 0, true});  // write-only: shows whether it is modelled
            else
                continue;  // read through the readable register at its address
            rows.push_back(&r);
        }
    }
    TestBus bus(f.chip);
    if (!runList(bus, list))
        return;
    for (size_t i = 0; i < list.size(); ++i) {
        const svd::Register *r = rows[i];
        if (!r)
            continue;
        context() = std::string(f.name) + " " + r->peripheral + "." + r->name + " (" + r->source + ")";
        CHECK_EQ(unmodelledNote(bus, r->address), std::string());
        // Where several registers read at one address (the 16550's DLAB switches RBR and DLL),
        // the value read must be the reset value of one of them.
        bool resetValue = list[i].write;
        for (const svd::Register &other : svd::kRegisters)
            if (!resetValue && other.family == f.family && other.address == r->address && (other.access & svd::R))
                resetValue = (list[i].value & other.resetMask) == (other.reset & other.resetMask);
        CHECK(resetValue);
        if (!resetValue)
            std::printf("  read 0x%08X, reset value 0x%08X under mask 0x%08X\n", list[i].value, r->reset, r->resetMask);
    }
    context() = f.name;
    CHECK_EQ(bus.errors.size(), size_t(0));
}

// A write to a register only readable and a read of one only writable: both in the errors,
// each named, each once however often it happens.
void forbiddenAccesses(const Family &f)
{
    context() = std::string(f.name) + " forbidden accesses";
    std::map<uint32_t, uint8_t> accessAt;
    for (const svd::Register &r : svd::kRegisters)
        if (r.family == f.family && !f.clockBits.count(r.peripheral))
            accessAt[r.address] |= r.access;
    const svd::Register *readOnly = nullptr, *writeOnly = nullptr;
    for (const svd::Register &r : svd::kRegisters) {
        if (r.family != f.family || !accessAt.count(r.address))
            continue;
        if (!readOnly && accessAt[r.address] == svd::R)
            readOnly = &r;
        if (!writeOnly && accessAt[r.address] == svd::W)
            writeOnly = &r;
    }
    CHECK(readOnly != nullptr);
    if (!readOnly)
        return;
    std::vector<Access> list = {{readOnly->address, 0, true}, {readOnly->address, 0, true}};
    if (writeOnly)
        list.push_back({writeOnly->address, 0, false});
    TestBus bus(f.chip);
    if (!runList(bus, list))
        return;
    CHECK_EQ(bus.errors.size(), size_t(writeOnly ? 2 : 1));
    if (!bus.errors.empty())
        CHECK_CONTAINS(bus.errors[0], std::string("write to read-only register ") + readOnly->peripheral + "." +
                                           readOnly->name);
    if (writeOnly && bus.errors.size() > 1)
        CHECK_CONTAINS(bus.errors[1], std::string("read of write-only register ") + writeOnly->peripheral + "." +
                                           writeOnly->name);
}

TestChip atReset(TestChip chip)
{
    chip.setup.resetState = true;
    return chip;
}

}  // namespace

int main()
{
    if (!LPCSIM_HAVE_TARGETS) {
        std::printf("arm-none-eabi-gcc missing: target programs not built\n");
        return 77;
    }
    const std::map<std::string, uint32_t> lpc11Gates = {{"UART", 1u << 12}, {"IOCON", 1u << 16}};
    const Family families[] = {
        {"lpc1768", atReset(TestChip::lpc1768()), svd::Family::LPC17XX, {}},
        {"lpc1343", atReset(TestChip::lpc1343()), svd::Family::LPC13XX, lpc11Gates},
        {"lpc1114", atReset(TestChip::lpc1114()), svd::Family::LPC11XX, lpc11Gates},
        {"lpc812", atReset(TestChip::lpc812()), svd::Family::LPC8XX, {{"USART0", 1u << 14}, {"SWM", 1u << 7}}},
        {"lpc4357", atReset(TestChip::lpc4357()), svd::Family::LPC43XX, {}},
        {"lpc1857", atReset(TestChip::lpc1857()), svd::Family::LPC18XX, {}},
    };
    for (const Family &f : families) {
        resetValues(f);
        forbiddenAccesses(f);
    }
    std::printf("%d failure(s)\n", failures());
    return failures() ? 1 : 0;
}
