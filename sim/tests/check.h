// A tiny check macro for the simulator's tests: reports every failed check, exit status 1.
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
    if (failures() == 0)
        std::printf("%s: all checks passed\n", name);
    else
        std::fprintf(stderr, "%s: %d check(s) failed\n", name, failures());
    return failures() == 0 ? 0 : 1;
}

}  // namespace simtest

#define CHECK(cond)                                                                      \
    do {                                                                                 \
        if (!(cond)) {                                                                   \
            std::fprintf(stderr, "%s:%d: CHECK(%s) failed\n", __FILE__, __LINE__, #cond); \
            ++simtest::failures();                                                       \
        }                                                                                \
    } while (0)
#define CHECK_EQ(actual, expected) \
    simtest::checkEqual((actual), (expected), #actual " == " #expected, __FILE__, __LINE__, "")
#define CHECK_EQ_AT(actual, expected, context) \
    simtest::checkEqual((actual), (expected), #actual " == " #expected, __FILE__, __LINE__, (context))
