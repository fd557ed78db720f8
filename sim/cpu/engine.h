// SPDX-License-Identifier: GPL-2.0-or-later
// Owns one unicorn engine set up for the chip's core, with the few calls the rest of the
// core needs in a checked form.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <unicorn/unicorn.h>

#include "sim/cpu/chip_bus.h"

namespace lpcsim {

class Engine {
public:
    // ARM926 stands in for the ARM7TDMI (the closest model unicorn has); the Cortex-M cores
    // are chosen by model only, without the MCLASS mode flag, which would force a Cortex-M33.
    static std::unique_ptr<Engine> open(CpuKind cpu, std::string *error);
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    uc_engine *handle() const { return uc; }
    bool mClass() const { return mprofile; }
    uint32_t pageSize() const { return page; }

    uint32_t reg(int id) const;
    void setReg(int id, uint32_t value);
    bool thumb() const;  // current instruction set state
    bool read(uint32_t address, void *out, size_t size) const;
    bool write(uint32_t address, const void *data, size_t size);
    void forgetCode(uint32_t address, uint32_t size);  // drop translated code after a change

    static std::string errorText(uc_err err);

private:
    Engine(uc_engine *uc, bool mprofile);
    uc_engine *uc;
    bool mprofile;
    uint32_t page = 1024;
};

}  // namespace lpcsim
