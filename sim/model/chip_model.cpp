// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/model/chip_model.h"

#include "sim/family/families.h"

namespace lpcsim {

std::vector<uint32_t> sectors(std::initializer_list<std::pair<uint32_t, uint32_t>> runs)
{
    std::vector<uint32_t> sizes;
    for (const auto &run : runs)
        sizes.insert(sizes.end(), run.first, run.second);
    return sizes;
}

namespace {

// The one model that is no NXP family: its ROM is sim/newboot's, and it runs no programs.
// A chip that carries the new boot: two 512 KiB banks of 2 KiB pages.
ChipModel newBootChip()
{
    ChipModel s;
    s.name = "newboot";
    s.summary = "a chip with the new boot; banks A/B of 512 KiB (2 KiB pages)";
    s.cpu = CpuKind::CortexM4;  // the new boot never starts a RAM program: no machine
    const auto layout = sectors({{256, 2 * kKiB}});
    s.banks = {{"bankA", 0x1A000000, layout}, {"bankB", 0x1B000000, layout}};
    s.ram = {{0x20000000, 64 * kKiB}};
    s.bootMajor = 1;
    s.bootMinor = 0;
    s.checksumSlot = 0x1C;
    s.newBoot = true;
    s.crpOffset = 0;
    return s;
}

}  // namespace

// The rows come from the families (sim/family/<family>/<family>_models.cpp); this order is the
// one --help lists.
const std::vector<ChipModel> &chipModels()
{
    static const std::vector<ChipModel> models = {
        lpc2148Model(), lpc2378Model(), lpc2103Model(), lpc2220Model(), lpc4357Model(),
        lpc1768Model(),  lpc1343Model(), lpc1114Model(), lpc1110Model(), lpc812Model(),
        lpc1857Model(),  unknownPartModel(), newBootChip(),
    };
    return models;
}

std::vector<std::string> chipModelNames()
{
    std::vector<std::string> names;
    for (const ChipModel &m : chipModels())
        names.push_back(m.name);
    return names;
}

bool findChipModel(const std::string &name, ChipModel *model)
{
    for (const ChipModel &m : chipModels()) {
        if (m.name == name) {
            *model = m;
            return true;
        }
    }
    return false;
}

uint32_t ispWindowBytes(const ChipModel &model)
{
    if (model.vectorsRemapped)
        return !model.banks.empty() && model.banks[0].base == 0 ? kBootBlockVectorBytes : 0;
    return model.romWindowBytes;
}

CoreFamily coreFamily(const ChipModel &model)
{
    CoreFamily family;
    family.cpu = model.cpu;
    family.machine = model.machine;
    family.bankArgument = model.bankArgument;
    family.iapInitFirst = model.iapInitFirst;
    family.flashConfigWord = model.sendsFlashConfig;
    family.uniqueIdCall = model.iapUniqueId;
    return family;
}

}  // namespace lpcsim
