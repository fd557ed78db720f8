// A tiny check macro for the core's plain C++ tests: failures are printed and counted, and
// main returns the count.
#pragma once
#include <cstdio>
#include <string>

namespace lpcsim_test {
inline int &failures()
{
    static int count = 0;
    return count;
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
        if (t_.find(part) == std::string::npos) {                                                        \
            std::printf("%s:%d: [%s] \"%s\" does not contain \"%s\"\n", __FILE__, __LINE__,              \
                        lpcsim_test::context().c_str(), t_.c_str(), std::string(part).c_str());          \
            ++lpcsim_test::failures();                                                                   \
        }                                                                                                \
    } while (0)
