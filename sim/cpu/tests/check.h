// SPDX-License-Identifier: GPL-2.0-or-later
// A tiny check macro for the core's plain C++ tests: failures are printed and counted; main
// ends with result(), which also fails a program that ran no check at all.
#pragma once
#include <cstdio>
#include <string>

namespace lpcsim_test {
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
inline int result()
{
    if (checks() == 0) {
        std::printf("no check ran\n");
        return 1;
    }
    std::printf("%d of %d check(s) failed\n", failures(), checks());
    return failures() == 0 ? 0 : 1;
}
inline std::string &context()
{
    static std::string text;
    return text;
}
inline std::string describe(const std::string &v)
{
    return "\"" + v + "\"";
}
template <typename T>
std::string describe(const T &v)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", (unsigned long long)(v));
    return text;
}
}  // namespace lpcsim_test

#define CHECK(cond)                                                                                      \
    do {                                                                                                 \
        ++lpcsim_test::checks();                                                                         \
        if (!(cond)) {                                                                                   \
            std::printf("%s:%d: [%s] check failed: %s\n", __FILE__, __LINE__,                           \
                        lpcsim_test::context().c_str(), #cond);                                          \
            ++lpcsim_test::failures();                                                                   \
        }                                                                                                \
    } while (0)

#define CHECK_EQ(a, b)                                                                                   \
    do {                                                                                                 \
        const auto va_ = (a);                                                                            \
        const auto vb_ = (b);                                                                            \
        ++lpcsim_test::checks();                                                                         \
        if (!(va_ == vb_)) {                                                                             \
            std::printf("%s:%d: [%s] check failed: %s == %s (%s vs %s)\n", __FILE__, __LINE__,           \
                        lpcsim_test::context().c_str(), #a, #b, lpcsim_test::describe(va_).c_str(),      \
                        lpcsim_test::describe(vb_).c_str());                                             \
            ++lpcsim_test::failures();                                                                   \
        }                                                                                                \
    } while (0)

#define CHECK_CONTAINS(text, part)                                                                       \
    do {                                                                                                 \
        const std::string t_ = (text);                                                                   \
        ++lpcsim_test::checks();                                                                         \
        if (t_.find(part) == std::string::npos) {                                                        \
            std::printf("%s:%d: [%s] \"%s\" does not contain \"%s\"\n", __FILE__, __LINE__,              \
                        lpcsim_test::context().c_str(), t_.c_str(), std::string(part).c_str());          \
            ++lpcsim_test::failures();                                                                   \
        }                                                                                                \
    } while (0)
