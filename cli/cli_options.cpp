// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/cli_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>

#include "job/isp_thread.h"
#include "job/expected_part.h"
#include "job/serial_plan.h"
#include "settings/settings_options.h"

namespace {

const char *const kExamples =
    "\nExamples:\n"
    "  corvane-cli --port /dev/ttyUSB0 firmware.hex\n"
    "      program the chip on a serial adapter (38400 baud, DTR/RTS reset)\n"
    "  corvane-cli --port COM3 --devices D:/line4/corvane.json app.hex\n"
    "      the same on Windows, with the device database of line 4\n"
    "  corvane-cli --net 192.168.1.50 --json firmware.hex\n"
    "      program through the network programmer (UDP port 48); one JSON object on stdout\n"
    "  corvane-cli --net 192.168.1.50:4800 --confirm-id app.hex\n"
    "      program a new-boot chip even when the image gives it another ID than it carries\n"
    "  corvane-cli --port /dev/ttyUSB0 --detect\n"
    "      report the chip and its boot version; flash is not touched\n"
    "  corvane-cli --port /dev/ttyUSB0 --trace firmware.hex 2>wire.log\n"
    "      keep every byte on the wire, time-stamped in milliseconds\n"
    "  corvane-cli -p /dev/ttyUSB0 -p /dev/ttyUSB1 -n 192.168.1.50 firmware.hex\n"
    "      program three chips at once (a gang); each message line starts with [its link],\n"
    "      the summary has one line per chip and a total line; --json prints an array\n"
    "  corvane-cli -p /dev/ttyUSB0 --serial-plan serial.ini --store postgresql://line@db/line4 app.hex\n"
    "      write the next serial number of the plan into the chip; the line's server keeps them\n"
    "  corvane-cli -p /dev/ttyUSB0 --verify-only release.hex\n"
    "      check that the chip holds the image; nothing is erased or written (exit 1 and\n"
    "      firstDifference when it does not)\n"
    "  corvane-cli -p /dev/ttyUSB0 --read backup.hex\n"
    "      read the whole flash into an Intel HEX file (.bin: the raw bytes)\n"
    "  corvane-cli -p /dev/ttyUSB0 --read boot.bin --range 0:0x2000\n"
    "      read 8 KiB from address 0\n"
    "  corvane-cli -p /dev/ttyUSB0 --blank-check\n"
    "      which sectors hold data, and their first non-blank word\n"
    "  corvane-cli -p /dev/ttyUSB0 app.elf\n"
    "      program an ELF file: its loadable segments at their load addresses\n"
    "  corvane-cli -p /dev/ttyUSB0 --address 0x2000 app.bin\n"
    "      program a raw binary at 0x2000\n"
    "  corvane-cli --records --serial 1042 --store postgresql://line@db/line4 --json\n"
    "      which board got serial number 1042, with what image, where and when\n"
    "\nExit status: 0 programmed (or detected), 1 the job failed (its error code is printed\n"
    "in hexadecimal), 2 the command line is wrong, 130 cancelled by Ctrl-C or SIGTERM (the\n"
    "chips are released; a second Ctrl-C ends at once). With several chips: 0 only when every\n"
    "chip succeeded. One chip gives one summary line (one JSON object); several chips give\n"
    "a line per chip and a total line (one JSON array of objects).\n"
    "Several network programmers each need a UDP port of their own (ADDR:PORT): the port is\n"
    "bound locally too.\n"
    "Output is UTF-8. Stage messages and progress go to stdout (to stderr with --json),\n"
    "errors and the --trace lines to stderr; the last line on stdout is the summary.\n";

ParsedCommandLine usageError(const QString &why)
{
    ParsedCommandLine parsed;
    parsed.kind = ParsedCommandLine::UsageError;
    parsed.text = why;
    return parsed;
}

}  // namespace

QString CliTarget::label() const
{
    return useNet ? QStringLiteral("%1:%2").arg(netAddress).arg(netPort) : serialPort;
}

namespace {

bool parseAddressNumber(const QString &text, uint64_t *value)
{
    bool ok = false;
    *value = text.trimmed().toULongLong(&ok, 0);
    return ok;
}

}  // namespace

bool parseReadRange(const QString &text, uint32_t *start, uint32_t *length)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    uint64_t first = 0, count = 0;
    if (parts.size() != 2 || !parseAddressNumber(parts[0], &first) || !parseAddressNumber(parts[1], &count))
        return false;
    if (count == 0 || first + count > (uint64_t(1) << 32))
        return false;
    *start = uint32_t(first);
    *length = uint32_t(count);
    return true;
}

bool parseNetTarget(const QString &text, QString *address, quint16 *port)
{
    QString host = text;
    quint16 number = 48;
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        const uint value = text.mid(colon + 1).toUInt(&ok, 10);
        if (!ok || value == 0 || value > 65535)
            return false;
        number = quint16(value);
        host = text.left(colon);
    }
    // The job converts the address from dotted text on every send; take nothing else.
    QHostAddress parsed;
    if (!parsed.setAddress(host) || parsed.protocol() != QAbstractSocket::IPv4Protocol
        || host.count(QLatin1Char('.')) != 3)
        return false;
    *address = parsed.toString();
    *port = number;
    return true;
}

QDateTime parseSinceTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (date.isValid() && trimmed.size() == 10)
        return date.startOfDay();
    return QDateTime::fromString(trimmed, Qt::ISODateWithMs);
}

ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Programs the flash of an NXP LPC chip from an Intel HEX file, over a serial port or\n"
        "a network programmer, exactly as the Corvane window does. Runs without a display."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help and exit."));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Show the version and exit."));
    const QCommandLineOption portOption(
        {QStringLiteral("p"), QStringLiteral("port")},
        QStringLiteral("Serial device of the chip, as the system names it (/dev/ttyUSB0, COM3). "
                       "Repeat it (and --net) to program several chips at once."),
        QStringLiteral("device"));
    const QCommandLineOption netOption(
        {QStringLiteral("n"), QStringLiteral("net")},
        QStringLiteral("Network programmer at an IPv4 address; UDP port 48 unless given as ADDR:PORT."),
        QStringLiteral("addr[:port]"));
    const QCommandLineOption devicesOption(
        {QStringLiteral("d"), QStringLiteral("devices")},
        QStringLiteral("Device database for new-boot chips (default ./corvane.json)."),
        QStringLiteral("file"));
    const QCommandLineOption confirmOption(
        QStringLiteral("confirm-id"),
        QStringLiteral("Answer OK when a new-boot chip carries another ID than the image gives it "
                       "(without it the question is refused and the job fails with 0x5004)."));
    const QCommandLineOption detectOption(
        QStringLiteral("detect"),
        QStringLiteral("Only identify the chip and read its boot version; no HEX file, no flash change."));
    const QCommandLineOption traceOption(
        QStringLiteral("trace"),
        QStringLiteral("Print every byte sent and received and every DTR/RTS step, with a time stamp "
                       "in milliseconds, to stderr."));
    const QCommandLineOption jsonOption(
        QStringLiteral("json"),
        QStringLiteral("Print the result as one JSON object on stdout instead of the summary line "
                       "(several chips: one array of such objects, each with its \"port\")."));
    const QCommandLineOption quietOption(
        {QStringLiteral("q"), QStringLiteral("quiet")},
        QStringLiteral("Print only errors and the final summary (or JSON)."));
    const QCommandLineOption logOption(
        QStringLiteral("log"),
        QStringLiteral("Append one line per programming job to this CSV job log (created when "
                       "missing; a log that cannot be written does not stop the job)."),
        QStringLiteral("file"));
    const QCommandLineOption verifyOnlyOption(
        QStringLiteral("verify-only"),
        QStringLiteral("Compare the chip's flash with the image and change nothing: no erase, no write, "
                       "no RAM loader. Exit 0 when the chip holds the image, 1 (0x8000, with "
                       "firstDifference) when it does not."));
    const QCommandLineOption blankCheckOption(
        QStringLiteral("blank-check"),
        QStringLiteral("Ask the ROM bootloader's blank check of every sector; prints the sectors that hold "
                       "data and their first non-blank word. No image."));
    const QCommandLineOption readOption(
        QStringLiteral("read"),
        QStringLiteral("Read the chip's flash (every bank) into this file: Intel HEX for .hex, the raw bytes "
                       "otherwise. A read-protected chip ends with 0x2006. No image."),
        QStringLiteral("file"));
    const QCommandLineOption rangeOption(
        QStringLiteral("range"),
        QStringLiteral("With --read: only LENGTH bytes from address START (0x.. hexadecimal), within one "
                       "flash bank."),
        QStringLiteral("start:length"));
    const QCommandLineOption serialPlanOption(
        QStringLiteral("serial-plan"),
        QStringLiteral("Write a serial number into each chip, as this file's [Serial] section plans "
                       "(ADDRESS, FORMAT, WIDTH, PREFIX, FIRST, STEP, LAST, as in setting.ini). "
                       "The numbers come from the record store."),
        QStringLiteral("file"));
    const QCommandLineOption recordsOption(
        QStringLiteral("records"),
        QStringLiteral("Print the store's job records as CSV (with --json: a JSON array) and exit."));
    const QCommandLineOption sinceOption(
        QStringLiteral("since"),
        QStringLiteral("With --records: only jobs stored from this date or ISO 8601 time on."),
        QStringLiteral("date"));
    const QCommandLineOption serialOption(
        QStringLiteral("serial"),
        QStringLiteral("With --records: only jobs with this serial number."),
        QStringLiteral("n"));
    parser.addOptions({helpOption, versionOption, portOption, netOption, devicesOption,
                       confirmOption, detectOption, traceOption, jsonOption, quietOption, logOption,
                       serialPlanOption, recordsOption, sinceOption, serialOption, verifyOnlyOption,
                       blankCheckOption, readOption, rangeOption});
    // What setting.ini could say too: one option per row of the settings table.
    parser.addOptions(settingOptions());
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("Firmware to program (or verify): Intel HEX, ELF (.elf, .axf, "
                                                ".out) or a raw binary (.bin, with --address). Not with "
                                                "--detect, --blank-check or --read."),
                                 QStringLiteral("[file]"));

    if (!parser.parse(arguments))
        return usageError(parser.errorText());

    ParsedCommandLine parsed;
    if (parser.isSet(helpOption)) {
        parsed.kind = ParsedCommandLine::Help;
        parsed.text = parser.helpText() + QString::fromLatin1(kExamples);
        return parsed;
    }
    if (parser.isSet(versionOption)) {
        parsed.kind = ParsedCommandLine::Version;
        parsed.text = QCoreApplication::applicationName() + QLatin1Char(' ')
                      + QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return parsed;
    }

    CliOptions &options = parsed.options;
    options.json = parser.isSet(jsonOption);
    QString why;
    if (!applySettingOptions(parser, &options.settings, &why))
        return usageError(why);
    if (!parseStoreLocation(options.settings.store, &options.store, &why))
        return usageError(QStringLiteral("--store: %1").arg(why));
    options.useStore = options.settings.storeGiven || parser.isSet(serialPlanOption);

    if (parser.isSet(recordsOption)) {
        if (parser.isSet(portOption) || parser.isSet(netOption) || !parser.positionalArguments().isEmpty()
            || parser.isSet(serialPlanOption) || parser.isSet(detectOption))
            return usageError(QStringLiteral("--records prints the store's records and programs nothing"));
        if (parser.isSet(sinceOption)) {
            options.recordsSince = parseSinceTime(parser.value(sinceOption));
            if (!options.recordsSince.isValid())
                return usageError(QStringLiteral("--since takes a date (2026-12-16) or an ISO 8601 time, not '%1'")
                                      .arg(parser.value(sinceOption)));
        }
        if (parser.isSet(serialOption)) {
            bool ok = false;
            // Written as the serial plan writes its numbers: decimal, or hexadecimal after 0x.
            const QString serial = parser.value(serialOption).trimmed();
            options.recordsSerial = serial.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                        ? serial.mid(2).toLongLong(&ok, 16)
                                        : serial.toLongLong(&ok, 10);
            if (!ok || options.recordsSerial < 0)
                return usageError(QStringLiteral("--serial takes a serial number (a whole number 0 or more)"));
        }
        options.records = true;
        options.useStore = true;
        parsed.kind = ParsedCommandLine::Records;
        return parsed;
    }
    if (parser.isSet(sinceOption) || parser.isSet(serialOption))
        return usageError(QStringLiteral("--since and --serial go with --records"));
    if (parser.isSet(serialPlanOption)) {
        if (parser.isSet(detectOption))
            return usageError(QStringLiteral("--detect programs nothing and takes no serial plan"));
        auto plan = std::make_shared<SerialPlan>();
        if (!readSerialPlanFile(parser.value(serialPlanOption), plan.get(), &why))
            return usageError(why);
        options.serialPlan = plan;
    }

    if (!parser.isSet(portOption) && !parser.isSet(netOption))
        return usageError(QStringLiteral("give either a serial port (--port) or a network programmer (--net)"));
    QStringList seen;
    QList<quint16> netPorts;
    for (const QString &port : parser.values(portOption)) {
        CliTarget target;
        target.serialPort = port;
        if (port.trimmed().isEmpty())
            return usageError(QStringLiteral("the serial port name is empty"));
        if (seen.contains(port))
            return usageError(QStringLiteral("the serial port '%1' is given twice").arg(port));
        seen << port;
        options.targets << target;
    }
    for (const QString &text : parser.values(netOption)) {
        CliTarget target;
        target.useNet = true;
        if (!parseNetTarget(text, &target.netAddress, &target.netPort))
            return usageError(QStringLiteral("'%1' is not an IPv4 address with an optional :port (1-65535)")
                                  .arg(text));
        // The job binds the programmer's port locally too; two jobs cannot hold one port.
        if (netPorts.contains(target.netPort))
            return usageError(QStringLiteral("two network programmers on UDP port %1: give each its own "
                                             "port (ADDR:PORT)").arg(target.netPort));
        netPorts << target.netPort;
        options.targets << target;
    }

    if (parser.isSet(devicesOption)) {
        // The job ignores a database it cannot read, which suits the default path; a path the
        // operator named and mistyped would otherwise fail later as "device not supported".
        options.deviceDatabase = parser.value(devicesOption);
        if (!QFileInfo(options.deviceDatabase).isFile())
            return usageError(QStringLiteral("device database '%1' is not a readable file")
                                  .arg(options.deviceDatabase));
    }

    options.detectOnly = parser.isSet(detectOption);
    int tasks = 0;
    for (const QCommandLineOption *task : {&detectOption, &verifyOnlyOption, &blankCheckOption, &readOption})
        tasks += parser.isSet(*task) ? 1 : 0;
    if (tasks > 1)
        return usageError(QStringLiteral("--detect, --verify-only, --blank-check and --read each run alone"));
    if (parser.isSet(verifyOnlyOption))
        options.jobMode = ISP_thread::JobMode::VerifyOnly;
    if (parser.isSet(blankCheckOption))
        options.jobMode = ISP_thread::JobMode::BlankCheck;
    if (parser.isSet(readOption)) {
        options.jobMode = ISP_thread::JobMode::ReadFlash;
        options.readFile = parser.value(readOption);
        if (options.readFile.trimmed().isEmpty())
            return usageError(QStringLiteral("--read needs the file to write"));
        if (options.targets.size() > 1)
            return usageError(QStringLiteral("--read reads one chip into one file: give one --port or --net"));
    }
    if (parser.isSet(rangeOption)) {
        if (options.jobMode != ISP_thread::JobMode::ReadFlash)
            return usageError(QStringLiteral("--range goes with --read"));
        if (!parseReadRange(parser.value(rangeOption), &options.readStart, &options.readLength))
            return usageError(QStringLiteral("--range takes START:LENGTH (a length above 0 within the 32-bit "
                                             "address space), not '%1'").arg(parser.value(rangeOption)));
    }
    const bool changesNothing = options.jobMode != ISP_thread::JobMode::Program;
    if (changesNothing && (parser.isSet(serialPlanOption) || parser.isSet(QStringLiteral("unlock-erase"))))
        return usageError(QStringLiteral("--verify-only, --blank-check and --read change nothing in the flash: "
                                         "no --serial-plan or --unlock-erase"));
    options.confirmId = parser.isSet(confirmOption);
    options.trace = parser.isSet(traceOption);
    options.quiet = parser.isSet(quietOption);
    options.logFile = parser.value(logOption);

    const QStringList files = parser.positionalArguments();
    const bool takesNoImage = options.jobMode == ISP_thread::JobMode::BlankCheck
                              || options.jobMode == ISP_thread::JobMode::ReadFlash;
    if (options.detectOnly) {
        if (!files.isEmpty())
            return usageError(QStringLiteral("--detect programs nothing and takes no HEX file"));
    } else if (takesNoImage) {
        if (!files.isEmpty())
            return usageError(QStringLiteral("--blank-check and --read take no image file"));
    } else {
        if (files.isEmpty())
            return usageError(QStringLiteral("no HEX file given"));
        if (files.size() > 1)
            return usageError(QStringLiteral("one HEX file only, got %1").arg(files.size()));
        // A missing or unreadable file is left to the job: it fails with its own code 0x1000.
        options.hexFile = files.first();
    }

    parsed.kind = ParsedCommandLine::Run;
    return parsed;
}
