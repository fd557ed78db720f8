// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cpu/engine.h"

namespace lpcsim {

std::unique_ptr<Engine> Engine::open(CpuKind cpu, std::string *error)
{
    const bool mprofile = isCortexM(cpu);
    uc_engine *uc = nullptr;
    uc_err err = uc_open(UC_ARCH_ARM, mprofile ? UC_MODE_THUMB : UC_MODE_ARM, &uc);
    if (err != UC_ERR_OK) {
        *error = "cannot open the emulator: " + errorText(err);
        return nullptr;
    }
    // unicorn has no Cortex-M0+; the M0 runs the same ARMv6-M instruction set.
    int model = UC_CPU_ARM_926;
    switch (cpu) {
    case CpuKind::Arm7tdmi: model = UC_CPU_ARM_926; break;
    case CpuKind::CortexM0:
    case CpuKind::CortexM0Plus: model = UC_CPU_ARM_CORTEX_M0; break;
    case CpuKind::CortexM3: model = UC_CPU_ARM_CORTEX_M3; break;
    case CpuKind::CortexM4: model = UC_CPU_ARM_CORTEX_M4; break;
    }
    err = uc_ctl_set_cpu_model(uc, model);
    if (err != UC_ERR_OK) {
        uc_close(uc);
        *error = "cannot select the CPU model: " + errorText(err);
        return nullptr;
    }
    std::unique_ptr<Engine> engine(new Engine(uc, mprofile));
    uint32_t page = 0;
    if (uc_ctl_get_page_size(uc, &page) == UC_ERR_OK && page != 0)
        engine->page = page;
    return engine;
}

Engine::Engine(uc_engine *uc, bool mprofile) : uc(uc), mprofile(mprofile) {}

Engine::~Engine()
{
    uc_close(uc);
}

uint32_t Engine::reg(int id) const
{
    uint32_t value = 0;
    uc_reg_read(uc, id, &value);
    return value;
}

void Engine::setReg(int id, uint32_t value)
{
    uc_reg_write(uc, id, &value);
}

bool Engine::thumb() const
{
    if (mprofile)
        return true;
    return (reg(UC_ARM_REG_CPSR) & 0x20) != 0;
}

bool Engine::read(uint32_t address, void *out, size_t size) const
{
    return uc_mem_read(uc, address, out, size) == UC_ERR_OK;
}

bool Engine::write(uint32_t address, const void *data, size_t size)
{
    return uc_mem_write(uc, address, data, size) == UC_ERR_OK;
}

void Engine::forgetCode(uint32_t address, uint32_t size)
{
    if (size != 0)
        uc_ctl_remove_cache(uc, address, uint64_t(address) + size);
}

std::string Engine::errorText(uc_err err)
{
    return uc_strerror(err);
}

}  // namespace lpcsim
