// SPDX-License-Identifier: GPL-2.0-or-later
// Tests that need a network namespace of their own (the simulated network programmer, a
// scripted peer) cannot run on every machine. They report "skipped" to CTest instead of
// passing: the test program's main returns kSkipExitCode when one of them was skipped, and
// the CMakeLists gives the test SKIP_RETURN_CODE 77.
#pragma once
#include <QTest>
#include <atomic>

namespace netskip {

constexpr int kSkipExitCode = 77;

inline std::atomic<bool> &skipped()
{
    static std::atomic<bool> flag{false};
    return flag;
}

}  // namespace netskip

#define SKIP_WITHOUT_NAMESPACE(why)         \
    do {                                    \
        netskip::skipped() = true;          \
        QSKIP(qPrintable(QString(why)));    \
    } while (false)

// QTEST_GUILESS_MAIN, with the skip reported to CTest.
#define QTEST_NAMESPACE_MAIN(TestObject)                                          \
    int main(int argc, char *argv[])                                              \
    {                                                                             \
        QCoreApplication app(argc, argv);                                         \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                  \
        TestObject tc;                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                \
        const int rc = QTest::qExec(&tc, argc, argv);                             \
        return rc == 0 && netskip::skipped() ? netskip::kSkipExitCode : rc;       \
    }
