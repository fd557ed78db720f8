// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC17xx GPDMA moving UART0's bytes into RAM: a test program (targets/lpc17xx_dma.c)
// sets up a ring of two linked list items and waits for 6 bytes. They arrive while IAP holds
// the core and the flash, so only the DMA can take them; the program then echoes them. Its
// variants break one rule: a ring the controller cannot reach, a list item read from the
// flash while it is being written, the UART's FIFOs not in DMA mode.
#include <cstring>

#include "sim/cpu/tests/check.h"
#include "sim/cpu/tests/test_bus.h"

using namespace lpcsim_test;
using lpcsim::CpuSession;
using lpcsim::RunState;

namespace {

constexpr uint32_t kLoad = 0x10000300;

struct Case {
    const char *image;
    uint32_t ring;
    const char *inRing;  // the ring's first 6 bytes once the bytes came while IAP ran
    RunState end;        // after the program has been run on
    const char *error;   // in the core's errors, nullptr for none
};

void run(const Case &c)
{
    context() = c.image;
    TestBus bus(TestChip::lpc1768());
    const std::vector<uint8_t> image = targetImage(c.image);
    CHECK(!image.empty() && bus.load(kLoad, image));
    CpuSession session(bus);
    std::string error;
    CHECK(session.start(kLoad, true, &error));
    CHECK_EQ(session.run(20000000), RunState::WaitingForInput);
    CHECK_EQ(bus.output, std::string("r"));

    bus.queueInput("abcdef");
    session.byteArrived(true);
    const uint8_t *ring = bus.at(c.ring);
    CHECK(ring != nullptr);
    if (ring)
        CHECK_EQ(std::string(reinterpret_cast<const char *>(ring), 6), std::string(c.inRing, 6));

    CHECK_EQ(drive(session, bus, {}), c.end);
    if (c.end == RunState::Restarted)
        CHECK_EQ(bus.output, std::string("rbcdefg"));
    else
        CHECK_EQ(bus.output, std::string("r"));
    std::string errors;
    for (const std::string &e : bus.errors)
        errors += e + "\n";
    if (c.error)
        CHECK_CONTAINS(errors, c.error);
    else
        CHECK_EQ(errors, std::string());
}

}  // namespace

int main()
{
    if (!LPCSIM_HAVE_TARGETS) {
        std::printf("SKIP: the emulated core's test programs were not built (arm-none-eabi-gcc)\n");
        return 77;
    }
    const char none[6] = {};
    const Case cases[] = {
        {"lpc17xx_dma", 0x2007C000, "abcdef", RunState::Restarted, nullptr},
        {"lpc17xx_dma_dest_local", 0x10001000, none, RunState::WaitingForInput,
         "outside the memory the controller reaches"},
        {"lpc17xx_dma_lli_in_flash", 0x2007C000, "abcd\0\0", RunState::WaitingForInput,
         "from the flash while IAP was writing it"},
        // The bytes wait in the UART: the program, which reads only the ring, never sees them.
        {"lpc17xx_dma_no_fcr_dma", 0x2007C000, none, RunState::WaitingForInput, nullptr},
    };
    for (const Case &c : cases)
        run(c);
    return result();
}
