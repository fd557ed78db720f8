// SPDX-License-Identifier: GPL-2.0-or-later
// A tiny check macro for the simulator's tests: reports every failed check, exit status 1; a
// test program that ran no check at all fails too (a table that came out empty, a skipped
// branch), and one whose prerequisites are missing reports itself skipped (exit status 77).
#pragma once
#include <cstdio>
#include <sstream>
#include <string>

namespace simtest {

inline int &failures()
{
    static int count = 0;
    return count;
}

inline int &checks()
{
    static int count = 0;
    return count;
}

constexpr int kSkipped = 77;  // the CTest tests carry SKIP_RETURN_CODE 77

inline std::string printable(const std::string &s)
{
    std::string out;
    if (s.size() > 300)
        return printable(s.substr(0, 300)) + "... (" + std::to_string(s.size()) + " bytes)";
    for (unsigned char c : s) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else out += static_cast<char>(c);
    }
    return out;
}

template <typename A, typename B>
void checkEqual(const A &actual, const B &expected, const char *expr, const char *file, int line,
                const std::string &context)
{
    ++checks();
    if (actual == expected)
        return;
    std::ostringstream a, e;
    a << actual;
    e << expected;
    std::fprintf(stderr, "%s:%d: %s%s%s\n    got:      %s\n    expected: %s\n", file, line,
                 context.c_str(), context.empty() ? "" : ": ", expr, printable(a.str()).c_str(),
                 printable(e.str()).c_str());
    ++failures();
}

inline int result(const char *name)
{
    if (checks() == 0) {
        std::fprintf(stderr, "%s: no check ran\n", name);
        return 1;
    }
    if (failures() == 0)
        std::printf("%s: all %d checks passed\n", name, checks());
    else
        std::fprintf(stderr, "%s: %d of %d check(s) failed\n", name, failures(), checks());
    return failures() == 0 ? 0 : 1;
}

inline int skipped(const char *name, const char *why)
{
    std::printf("%s: skipped: %s\n", name, why);
    return kSkipped;
}

}  // namespace simtest

#define CHECK(cond)                                                                      \
    do {                                                                                 \
        ++simtest::checks();                                                             \
        if (!(cond)) {                                                                   \
            std::fprintf(stderr, "%s:%d: CHECK(%s) failed\n", __FILE__, __LINE__, #cond); \
            ++simtest::failures();                                                       \
        }                                                                                \
    } while (0)
#define CHECK_EQ(actual, expected) \
    simtest::checkEqual((actual), (expected), #actual " == " #expected, __FILE__, __LINE__, "")
#define CHECK_EQ_AT(actual, expected, context) \
    simtest::checkEqual((actual), (expected), #actual " == " #expected, __FILE__, __LINE__, (context))
