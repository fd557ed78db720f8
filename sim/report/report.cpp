// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/report/report.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <memory>

#include "sim/model/chip_memory.h"
#include "sim/model/read_protection.h"

namespace lpcsim {

namespace {
// Bounds the report of a run that goes wrong in a loop.
constexpr size_t kMaxEntries = 20000;

void append(std::vector<std::string> &list, const std::string &text)
{
    if (list.size() < kMaxEntries)
        list.push_back(text);
    else if (list.size() == kMaxEntries)
        list.push_back("(further entries dropped)");
}

cJSON *stringArray(const std::vector<std::string> &items)
{
    cJSON *array = cJSON_CreateArray();
    for (const auto &s : items)
        cJSON_AddItemToArray(array, cJSON_CreateString(s.c_str()));
    return array;
}

bool writeFile(const std::string &path, const void *data, size_t size)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

std::string dumpPath(const std::string &reportPath, const std::string &area)
{
    std::string stem = reportPath;
    const std::string suffix = ".json";
    if (stem.size() > suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
        stem.resize(stem.size() - suffix.size());
    return stem + "." + area + ".bin";
}
}  // namespace

void Report::command(const std::string &line) { append(commands_, line); }
void Report::event(const std::string &text) { append(events_, text); }
void Report::error(const std::string &text) { append(errors_, text); }

bool writeReport(const std::string &path, const std::string &model, const Report &report,
                 ChipMemory &memory, std::string *error)
{
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_CreateObject(), cJSON_Delete);
    cJSON *r = root.get();
    cJSON_AddStringToObject(r, "chip", model.c_str());
    cJSON_AddItemToObject(r, "commands", stringArray(report.commands()));
    cJSON_AddItemToObject(r, "events", stringArray(report.events()));
    cJSON_AddItemToObject(r, "errors", stringArray(report.errors()));
    cJSON_AddNumberToObject(r, "restarts", report.restarts);
    cJSON_AddNumberToObject(r, "resets", report.resets);
    const bool valid = report.userCodeChecked ? report.userCodeValid : memory.userCodeValid();
    cJSON_AddBoolToObject(r, "userCodeValid", valid);
    cJSON_AddBoolToObject(r, "userCodeChecked", report.userCodeChecked);
    // In force since the last reset, and what the flash holds for the next one.
    cJSON *crp = cJSON_AddObjectToObject(r, "crp");
    cJSON_AddStringToObject(crp, "active", report.crpActive.c_str());
    cJSON_AddStringToObject(crp, "stored", crpLevelName(crpLevelOfWord(memory.model(), memory.crpWord())));

    // On the chip's clock, whether or not the line was paced.
    const FlashTime &t = memory.flashTime();
    cJSON *flashTime = cJSON_AddObjectToObject(r, "flashTime");
    cJSON_AddNumberToObject(flashTime, "erases", t.erases);
    cJSON_AddNumberToObject(flashTime, "sectorsErased", t.sectorsErased);
    cJSON_AddNumberToObject(flashTime, "eraseMs", static_cast<double>(t.eraseMicros) / 1000.0);
    cJSON_AddNumberToObject(flashTime, "bytesProgrammed", static_cast<double>(t.bytesProgrammed));
    cJSON_AddNumberToObject(flashTime, "programMs", static_cast<double>(t.programMicros) / 1000.0);

    cJSON *areas = cJSON_AddArrayToObject(r, "flash");
    auto addArea = [&](const std::string &name, uint32_t base, const uint8_t *data, uint32_t size) {
        const std::string file = dumpPath(path, name);
        if (!writeFile(file, data, size)) {
            *error = "cannot write " + file;
            return false;
        }
        cJSON *area = cJSON_CreateObject();
        cJSON_AddStringToObject(area, "name", name.c_str());
        cJSON_AddNumberToObject(area, "base", base);
        cJSON_AddNumberToObject(area, "size", size);
        cJSON_AddStringToObject(area, "file", file.c_str());
        cJSON_AddItemToArray(areas, area);
        return true;
    };
    for (auto &bank : memory.banks())
        if (!addArea(bank->name(), bank->base(), bank->data(), bank->size()))
            return false;
    const MemoryRegion external = memory.externalFlash();
    if (external.size && !addArea("external", external.base, external.data, external.size))
        return false;

    if (report.hasNewBoot) {
        const NewBootResult &nb = report.newBoot;
        cJSON *o = cJSON_AddObjectToObject(r, "newBoot");
        cJSON_AddBoolToObject(o, "finished", nb.finished);
        cJSON_AddBoolToObject(o, "headerOk", nb.headerOk);
        cJSON_AddBoolToObject(o, "crcOk", nb.crcOk);
        cJSON_AddNumberToObject(o, "length", nb.length);
        cJSON_AddStringToObject(o, "bank", nb.bankName.c_str());
        char hex[16];
        cJSON *uid = cJSON_AddArrayToObject(o, "uid");
        for (uint32_t w : nb.uid) {
            std::snprintf(hex, sizeof hex, "%08X", w);
            cJSON_AddItemToArray(uid, cJSON_CreateString(hex));
        }
        std::snprintf(hex, sizeof hex, "%08X", nb.crcStored);
        cJSON_AddStringToObject(o, "crcStored", hex);
        std::snprintf(hex, sizeof hex, "%08X", nb.crcComputed);
        cJSON_AddStringToObject(o, "crcComputed", hex);
        cJSON_AddStringToObject(o, "problem", nb.problem.c_str());
    }

    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_Print(r), cJSON_free);
    const std::string tmp = path + ".tmp";
    if (!text || !writeFile(tmp, text.get(), std::char_traits<char>::length(text.get()))
        || std::rename(tmp.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace lpcsim
