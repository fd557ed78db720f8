// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the simulated chip (lpcsim) for a host test: over a pseudo-terminal, or as a network
// programmer inside its own network namespace. One SimChip runs at most one lpcsim at a time.
//
// Usage in a test's CMakeLists.txt:
//   target_link_libraries(my_test PRIVATE corvane_test_support)
//   set_tests_properties(my_test PROPERTIES SKIP_RETURN_CODE 77)   # when startNet is used, with
//   SKIP_WITHOUT_NAMESPACE and QTEST_NAMESPACE_MAIN (namespace_skip.h)
#pragma once
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QProcess;
class QTemporaryDir;

class SimChip {
public:
    SimChip();
    ~SimChip();  // stops the simulator if running and removes its network namespace
    SimChip(const SimChip &) = delete;
    SimChip &operator=(const SimChip &) = delete;

    // Starts lpcsim --chip model with a pty; returns false (with a reason in error()) on failure.
    bool startSerial(const QString &model, const QStringList &extraArgs = {});
    // The UDP port of the network mode. Host and simulator use the same port number, and the
    // host binds it in the machine's namespace, so it is a test port of this program's own
    // (test_ports.h) unless set before startNet.
    void setNetPort(quint16 port) { udpPort = port; }
    quint16 netPort() const;
    // Starts lpcsim in its own network namespace (veth pair; simulator at address():netPort()).
    // Returns false when the namespace cannot be made (tests then skip) or lpcsim fails.
    bool startNet(const QString &model, const QStringList &extraArgs = {});
    // Only the namespace and the veth pair, for a test's own peer at address().
    bool startNetwork();
    // Runs f with the calling thread inside the namespace; sockets opened there stay there
    // after f returns. False when there is no namespace or it cannot be entered.
    bool runInNamespace(const std::function<void()> &f) const;

    QString portPath() const;     // the pty symlink the host opens
    QString address() const;      // the simulator's IPv4 address (network mode)
    QString hostAddress() const;  // the host's end of the veth pair (network mode)
    qint64 processId() const;     // lpcsim's pid while it runs, else 0
    bool isRunning() const;

    // Ends lpcsim (SIGTERM) and returns its parsed report (empty on failure, see error()). The
    // network namespace stays for the next startNet until the SimChip is destroyed.
    // The flash dumps named in the report stay readable until the next start or destruction.
    QJsonObject stop();
    // Contents of the dumped flash called name ("flash", "bankA", ...), empty when absent.
    static QByteArray flashDump(const QJsonObject &report, const QString &name);
    // The report's "commands" as a list of texts.
    static QStringList commands(const QJsonObject &report);
    // The report's "errors": what a real chip would have suffered (ISP RAM overwritten, IAP
    // told the wrong clock, flash lines programmed twice, ...).
    static QStringList errors(const QJsonObject &report);

    QString error() const;

private:
    static QStringList boardArgs(const QString &model);
    bool launch(const QStringList &prefix, const QStringList &args);
    bool makeNamespace();
    void removeNamespace();
    void killProcess();

    std::unique_ptr<QProcess> process;
    std::unique_ptr<QTemporaryDir> dir;
    QString linkPath;
    QString reportPath;
    QString namespaceName;
    QString hostIf;
    QString simAddress;
    QString hostAddr;
    QString lastError;
    mutable quint16 udpPort = 0;  // 0: not chosen yet
};
