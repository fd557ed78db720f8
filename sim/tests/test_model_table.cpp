// SPDX-License-Identifier: GPL-2.0-or-later
// The chip model table is the one list of models: --help lists exactly its rows, in its order,
// each with its whole description, and --chip takes exactly those names and no other.
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/cli/options.h"
#include "sim/model/chip_model.h"
#include "sim/tests/check.h"

namespace {

// The "models (--chip):" section of the help: each entry's name and its text, continuation
// lines joined with single spaces.
std::vector<std::pair<std::string, std::string>> helpModels(const std::string &help)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::istringstream in(help);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (line == "models (--chip):") {
            inSection = true;
            continue;
        }
        if (!inSection)
            continue;
        if (line.empty())
            break;
        std::istringstream words(line);
        std::string word, text;
        if (line.compare(0, 3, "   ") != 0)
            words >> word;
        if (!word.empty())
            entries.push_back({word, ""});
        while (words >> text) {
            if (entries.empty())
                break;
            std::string &joined = entries.back().second;
            joined += (joined.empty() ? "" : " ") + text;
        }
    }
    return entries;
}

void helpListsTheTable()
{
    const auto entries = helpModels(lpcsim::helpText());
    const auto &models = lpcsim::chipModels();
    CHECK_EQ(entries.size(), models.size());
    for (size_t i = 0; i < entries.size() && i < models.size(); ++i) {
        CHECK_EQ_AT(entries[i].first, models[i].name, "help entry " + std::to_string(i + 1));
        CHECK_EQ_AT(entries[i].second, lpcsim::chipModelDescription(models[i]), models[i].name);
    }
}

void chipTakesEveryNameAndNoOther()
{
    std::set<std::string> seen;
    std::string all;
    for (const lpcsim::ChipModel &m : lpcsim::chipModels()) {
        CHECK_EQ_AT(seen.insert(m.name).second, true, "unique name " + m.name);
        all += " " + m.name;
        lpcsim::SimOptions options;
        std::string error;
        CHECK_EQ_AT(lpcsim::parseOptions({"--chip", m.name, "--udp", "127.0.0.1:0"}, &options, &error), true,
                    m.name + ": " + error);
        CHECK_EQ_AT(options.chipModel.name, m.name, "--chip " + m.name);
        CHECK_EQ_AT(options.chip.rom.partId, m.partId, "--chip " + m.name);
    }
    CHECK_EQ(lpcsim::chipModelNames().size(), seen.size());

    for (const char *wrong : {"lpc9999", "LPC2148", ""}) {
        lpcsim::SimOptions options;
        std::string error;
        CHECK_EQ_AT(lpcsim::parseOptions({"--chip", wrong, "--udp", "127.0.0.1:0"}, &options, &error), false, wrong);
        CHECK_EQ_AT(error, "--chip expects one of:" + all, wrong);
    }
}

}  // namespace

int main()
{
    helpListsTheTable();
    chipTakesEveryNameAndNoOther();
    return simtest::result("test_model_table");
}
