// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/sim_chip.h"
#include "tests/support/test_ports.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sched.h>
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#ifndef LPCSIM_PATH
#define LPCSIM_PATH ""
#endif

namespace {

constexpr int kReadyTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;
constexpr int kSimulatorNice = -15;
const QString kNamespacePrefix = QStringLiteral("corvane-sim-");

std::atomic<int> instanceCounter{0};

// Runs `ip args`; returns true on exit code 0, else false with its messages in *why.
bool runIp(const QStringList &args, QString *why = nullptr)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), args);
    if (!ip.waitForFinished(kStopTimeoutMs) || ip.exitStatus() != QProcess::NormalExit
        || ip.exitCode() != 0) {
        if (why)
            *why = QStringLiteral("ip %1: %2%3")
                       .arg(args.join(' '), QString::fromLocal8Bit(ip.readAllStandardError()),
                            ip.errorString());
        return false;
    }
    return true;
}

// Namespaces left behind by a test program that crashed: their owner's pid is gone.
void removeStaleNamespaces()
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")});
    if (!ip.waitForFinished(kStopTimeoutMs))
        return;
    const QRegularExpression ours(QStringLiteral("^%1(\\d+)-\\d+").arg(kNamespacePrefix));
    for (const QString &line : QString::fromLocal8Bit(ip.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch m = ours.match(line.trimmed());
        if (m.hasMatch() && !QFileInfo::exists(QStringLiteral("/proc/") + m.captured(1)))
            runIp({QStringLiteral("netns"), QStringLiteral("del"), line.section(' ', 0, 0)});
    }
}

// Sends to the discard port of address until its "port unreachable" comes back: by then the
// neighbour's hardware address is known on this side. False when nothing came within 5 s.
bool neighbourAnswers(const QString &address)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    inet_pton(AF_INET, qPrintable(address), &to.sin_addr);
    bool refused = false;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0) {
        QElapsedTimer waited;
        waited.start();
        while (!refused && waited.elapsed() < kStopTimeoutMs) {
            const char probe = 0;
            ::send(fd, &probe, 1, 0);
            pollfd p{fd, POLLIN, 0};
            char byte;
            refused = ::poll(&p, 1, 100) > 0 && ::recv(fd, &byte, 1, MSG_DONTWAIT) < 0
                      && errno == ECONNREFUSED;
        }
    }
    ::close(fd);
    return refused;
}

// True when the /30 at network overlaps a network an interface here already sits on. The
// documentation ranges are not always free: a test machine may use one of them for real.
bool subnetTaken(quint32 network)
{
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const int prefix = qMin(entry.prefixLength() < 0 ? 32 : entry.prefixLength(), 30);
            const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
            if ((ip.toIPv4Address() & mask) == (network & mask))
                return true;
        }
    return false;
}

// A simulator must not outlive a test program that crashed or was killed: the child asks for
// SIGTERM when its parent goes (the setting survives the exec of ip netns exec and lpcsim).
class SimProcess : public QProcess {
protected:
    void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGTERM); }
};

}  // namespace

SimChip::SimChip() = default;

SimChip::~SimChip()
{
    killProcess();
    removeNamespace();
}

QStringList SimChip::boardArgs(const QString &model)
{
    // The LPC43xx test board's boot pins choose USART3 for ISP (the simulated chip's default
    // is USART0); a test that wants USART0 passes "--isp-uart 0" after these.
    if (model == QLatin1String("lpc4357"))
        return {QStringLiteral("--isp-uart"), QStringLiteral("3")};
    return {};
}

bool SimChip::startSerial(const QString &model, const QStringList &extraArgs)
{
    killProcess();
    removeNamespace();
    dir.reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/lpcsim-XXXXXX")));
    if (!dir->isValid()) {
        lastError = QStringLiteral("cannot make a temporary directory");
        return false;
    }
    // A name of its own per run: QSerialPort's lock file is named after the port.
    linkPath = dir->filePath(QStringLiteral("tty-%1-%2").arg(getpid()).arg(++instanceCounter));
    reportPath = dir->filePath(QStringLiteral("report.json"));
    QStringList args{QStringLiteral("--chip"), model, QStringLiteral("--pty"), linkPath,
                     QStringLiteral("--report"), reportPath};
    return launch({}, args + boardArgs(model) + extraArgs);
}

bool SimChip::startNet(const QString &model, const QStringList &extraArgs)
{
    killProcess();
    dir.reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/lpcsim-XXXXXX")));
    if (!dir->isValid()) {
        lastError = QStringLiteral("cannot make a temporary directory");
        return false;
    }
    linkPath.clear();
    reportPath = dir->filePath(QStringLiteral("report.json"));
    // One namespace serves every simulator this object starts; making one takes a while.
    if (namespaceName.isEmpty() && !makeNamespace())
        return false;
    QStringList args{QStringLiteral("--chip"), model, QStringLiteral("--udp"),
                     simAddress + QStringLiteral(":%1").arg(netPort()), QStringLiteral("--report"), reportPath};
    args += boardArgs(model);
    return launch({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"),
                   namespaceName},
                  args + extraArgs);
}

quint16 SimChip::netPort() const
{
    if (udpPort == 0)
        udpPort = freeTestUdpPort();
    return udpPort;
}

bool SimChip::startNetwork()
{
    killProcess();
    removeNamespace();
    dir.reset();
    linkPath.clear();
    reportPath.clear();
    return makeNamespace();
}

bool SimChip::runInNamespace(const std::function<void()> &f) const
{
    if (namespaceName.isEmpty())
        return false;
    const QByteArray target = ("/var/run/netns/" + namespaceName).toLocal8Bit();
    const int home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int inside = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
    const bool entered = home >= 0 && inside >= 0 && setns(inside, CLONE_NEWNET) == 0;
    if (entered) {
        f();
        if (setns(home, CLONE_NEWNET) != 0)
            qFatal("cannot return to the test's network namespace");
    }
    if (home >= 0)
        ::close(home);
    if (inside >= 0)
        ::close(inside);
    return entered;
}

bool SimChip::launch(const QStringList &prefix, const QStringList &args)
{
    const QString program = QStringLiteral(LPCSIM_PATH);
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        lastError = QStringLiteral("lpcsim is not built (LPCSIM_PATH '%1')").arg(program);
        return false;
    }
    process.reset(new SimProcess);
    // lpcsim's own complaints go straight to the test's log.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList all = prefix;
    all << program << args;
    process->start(all.takeFirst(), all);
    if (!process->waitForStarted(kReadyTimeoutMs)) {
        lastError = QStringLiteral("lpcsim did not start: ") + process->errorString();
        process.reset();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    QByteArray seen;
    while (clock.elapsed() < kReadyTimeoutMs) {
        while (process->canReadLine()) {
            const QByteArray line = process->readLine();
            if (line.trimmed() == "ready") {
                // The host probes with 20 ms time-outs; on a busy test machine the simulator
                // must not wait behind compilers for its turn to answer.
                setpriority(PRIO_PROCESS, id_t(process->processId()), kSimulatorNice);
                return true;
            }
            seen += line;
        }
        if (process->state() == QProcess::NotRunning)
            break;
        process->waitForReadyRead(50);
    }
    lastError = QStringLiteral("lpcsim %1 never printed 'ready' (stdout: %2; exit code %3)")
                    .arg(args.join(' '), QString::fromLocal8Bit(seen))
                    .arg(process->state() == QProcess::NotRunning ? process->exitCode() : -1);
    killProcess();
    return false;
}

bool SimChip::makeNamespace()
{
    removeStaleNamespaces();
    const int seq = ++instanceCounter;
    namespaceName = QStringLiteral("%1%2-%3").arg(kNamespacePrefix).arg(getpid()).arg(seq);
    // Interface names are at most 15 characters.
    hostIf = QStringLiteral("cvh%1n%2").arg(getpid()).arg(seq % 100);
    const QString simIf = QStringLiteral("cvs%1n%2").arg(getpid()).arg(seq % 100);

    // A free /30 of the documentation ranges (RFC 5737), which are never routed.
    static const quint32 pools[] = {0xC6336400 /* 198.51.100.0 */, 0xCB007100 /* 203.0.113.0 */,
                                    0xC0000200 /* 192.0.2.0 */};
    hostAddr.clear();
    for (quint32 pool : pools) {
        for (int i = 0; i < 64 && hostAddr.isEmpty(); ++i) {
            const quint32 network = pool + quint32((getpid() + seq + i) % 64) * 4;
            if (!subnetTaken(network)) {
                hostAddr = QHostAddress(network + 1).toString();
                simAddress = QHostAddress(network + 2).toString();
            }
        }
        if (!hostAddr.isEmpty())
            break;
    }
    if (hostAddr.isEmpty()) {
        lastError = QStringLiteral("no free /30 in the documentation address ranges");
        namespaceName.clear();
        return false;
    }

    QString why;
    if (!runIp({"netns", "add", namespaceName}, &why)) {
        lastError = QStringLiteral("cannot make a network namespace: ") + why;
        namespaceName.clear();
        return false;
    }
    const bool ok =
        runIp({"link", "add", hostIf, "type", "veth", "peer", "name", simIf, "netns", namespaceName},
              &why)
        && runIp({"addr", "add", hostAddr + "/30", "dev", hostIf}, &why)
        && runIp({"link", "set", hostIf, "up"}, &why)
        && runIp({"-n", namespaceName, "link", "set", "lo", "up"}, &why)
        && runIp({"-n", namespaceName, "addr", "add", simAddress + "/30", "dev", simIf}, &why)
        && runIp({"-n", namespaceName, "link", "set", simIf, "up"}, &why);
    if (!ok) {
        lastError = QStringLiteral("cannot set up the veth pair: ") + why;
        removeNamespace();
        return false;
    }
    // A test's first datagram must not wait for the neighbour's address to be resolved (the
    // network link probes only five times, 20 ms each).
    if (!neighbourAnswers(simAddress))
        qInfo("%s did not answer on the veth pair yet", qPrintable(simAddress));
    return true;
}

void SimChip::removeNamespace()
{
    if (namespaceName.isEmpty())
        return;
    // Deleting one end of the pair removes both at once; deleting only the namespace would
    // remove the pair a little later, after the next test might already want the address.
    runIp({"link", "del", hostIf});
    runIp({"netns", "del", namespaceName});
    namespaceName.clear();
    hostIf.clear();
}

void SimChip::killProcess()
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(kStopTimeoutMs)) {
            process->kill();
            process->waitForFinished(kStopTimeoutMs);
        }
    }
    process.reset();
}

QJsonObject SimChip::stop()
{
    if (!process) {
        lastError = QStringLiteral("lpcsim is not running");
        return {};
    }
    bool clean = true;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        clean = process->waitForFinished(kStopTimeoutMs);
    }
    killProcess();
    if (!clean) {
        lastError = QStringLiteral("lpcsim did not end on SIGTERM");
        return {};
    }
    QFile file(reportPath);
    if (!file.open(QIODevice::ReadOnly)) {
        lastError = QStringLiteral("no report at ") + reportPath;
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        lastError = QStringLiteral("report is not a JSON object: ") + parseError.errorString();
        return {};
    }
    return doc.object();
}

QByteArray SimChip::flashDump(const QJsonObject &report, const QString &name)
{
    for (const QJsonValue &v : report.value(QStringLiteral("flash")).toArray()) {
        const QJsonObject flash = v.toObject();
        if (flash.value(QStringLiteral("name")).toString() != name)
            continue;
        QFile file(flash.value(QStringLiteral("file")).toString());
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return {};
}

QStringList SimChip::commands(const QJsonObject &report)
{
    QStringList list;
    for (const QJsonValue &v : report.value(QStringLiteral("commands")).toArray())
        list << v.toString();
    return list;
}

QStringList SimChip::errors(const QJsonObject &report)
{
    QStringList list;
    for (const QJsonValue &v : report.value(QStringLiteral("errors")).toArray())
        list << v.toString();
    return list;
}

QString SimChip::portPath() const { return linkPath; }
QString SimChip::address() const { return simAddress; }
QString SimChip::hostAddress() const { return hostAddr; }
qint64 SimChip::processId() const { return isRunning() ? process->processId() : 0; }
bool SimChip::isRunning() const { return process && process->state() != QProcess::NotRunning; }
QString SimChip::error() const { return lastError; }
