// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/settings_table.h"

#include <QHostAddress>
#include <QSettings>

#include "job/expected_part.h"
#include "job/isp_thread.h"
#include "store/store_location.h"

namespace {

bool wholeNumber(const QString &text, int lowest, int highest, int *out)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < lowest || value > highest)
        return false;
    *out = value;
    return true;
}

bool zeroOrOne(const QString &text, bool *out)
{
    const QString value = text.trimmed();
    if (value != QLatin1String("0") && value != QLatin1String("1"))
        return false;
    *out = value == QLatin1String("1");
    return true;
}

bool oneOf(const QString &text, const char *first, const char *second, bool *isSecond)
{
    const QString value = text.trimmed().toLower();
    if (value != QLatin1String(first) && value != QLatin1String(second))
        return false;
    *isSecond = value == QLatin1String(second);
    return true;
}

bool parseCrystal(const QString &text, JobSettings *s, QString *)
{
    return wholeNumber(text, ISP_thread::MIN_CRYSTAL_KHZ, ISP_thread::MAX_CRYSTAL_KHZ, &s->crystalKHz);
}

bool parseFastBaud(const QString &text, JobSettings *s, QString *)
{
    int baud = 0;
    if (!wholeNumber(text, ISP_thread::MIN_FAST_BAUD, ISP_thread::MAX_FAST_BAUD, &baud))
        return false;
    s->fastBaud = baud;
    return true;
}

bool parseVerify(const QString &text, JobSettings *s, QString *) { return zeroOrOne(text, &s->verify); }
bool parseAllowLock(const QString &text, JobSettings *s, QString *) { return zeroOrOne(text, &s->allowLock); }
bool parseUnlockErase(const QString &text, JobSettings *s, QString *) { return zeroOrOne(text, &s->unlockErase); }

bool parseErase(const QString &text, JobSettings *s, QString *)
{
    return oneOf(text, "all", "used", &s->eraseUsedOnly);
}

bool parseLang(const QString &text, JobSettings *s, QString *)
{
    bool english = false;
    if (!oneOf(text, "zh", "en", &english))
        return false;
    s->language = english ? QStringLiteral("en") : QStringLiteral("zh");
    return true;
}

bool parseStore(const QString &text, JobSettings *s, QString *why)
{
    StoreLocation location;
    if (!parseStoreLocation(text, &location, why))
        return false;
    s->store = text;
    s->storeGiven = true;
    return true;
}

bool parseBench(const QString &text, JobSettings *s, QString *)
{
    s->bench = text.trimmed();
    return true;
}

bool parseNetServer(const QString &text, JobSettings *s, QString *)
{
    const QString trimmed = text.trimmed();
    QHostAddress address;
    if (!address.setAddress(trimmed) || address.protocol() != QAbstractSocket::IPv4Protocol
        || trimmed.count(QLatin1Char('.')) != 3)
        return false;
    s->netServer = address.toString();
    return true;
}

// Several patterns, separated by commas or blanks. A malformed one is refused (a usage error on
// the command line); in setting.ini the patterns still apply as written, so that a typing error
// refuses every chip rather than lifting the bench's restriction.
bool parseExpectPart(const QString &text, JobSettings *s, QString *why)
{
    const QStringList parts = parseExpectedParts(text);
    s->expectedParts = parts;  // a pattern that names nothing matches no chip: the safe side
    if (const QString bad = badExpectedPart(parts); !bad.isEmpty()) {
        *why = QStringLiteral("%1 names no part").arg(bad);
        return false;
    }
    return true;
}

bool parseCheckVectors(const QString &text, JobSettings *s, QString *) { return zeroOrOne(text, &s->checkVectors); }

bool parseDetectTimeout(const QString &text, JobSettings *s, QString *)
{
    return wholeNumber(text, 0, ISP_thread::MAX_DETECT_TIMEOUT_S, &s->detectTimeoutS);
}

bool parseBinaryAddress(const QString &text, JobSettings *s, QString *)
{
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok, 0);
    if (!ok || value > 0xFFFFFFFFull)
        return false;
    s->rawAddress.given = true;
    s->rawAddress.address = uint32_t(value);
    return true;
}

// Any key of [Reset] that is there describes the bench's wiring; none leaves the fixed sequence.
bool parseResetLine(const QString &text, JobSettings *s, QString *)
{
    s->resetWiring.configured = true;
    return parseModemLine(text, &s->resetWiring.resetLine);
}

bool parseIspLine(const QString &text, JobSettings *s, QString *)
{
    s->resetWiring.configured = true;
    return parseModemLine(text, &s->resetWiring.ispLine);
}

bool parseResetInvert(const QString &text, JobSettings *s, QString *)
{
    s->resetWiring.configured = true;
    return zeroOrOne(text, &s->resetWiring.resetInverted);
}

bool parseIspInvert(const QString &text, JobSettings *s, QString *)
{
    s->resetWiring.configured = true;
    return zeroOrOne(text, &s->resetWiring.ispInverted);
}

bool parsePulse(const QString &text, JobSettings *s, QString *)
{
    s->resetWiring.configured = true;
    return wholeNumber(text, 0, ResetWiring::MAX_MS, &s->resetWiring.pulseMs);
}

bool parseWait(const QString &text, JobSettings *s, QString *)
{
    s->resetWiring.configured = true;
    return wholeNumber(text, 0, ResetWiring::MAX_MS, &s->resetWiring.waitMs);
}

bool parseResetMode(const QString &text, JobSettings *s, QString *)
{
    s->resetWiring.configured = true;
    return parseResetMode(text, &s->resetWiring.manual);
}

SettingRow row(const char *section, const char *key, const char *option, const char *valueName,
               const QString &defaultValue, const QString &accepts, const char *help,
               bool (*parse)(const QString &, JobSettings *, QString *), bool repeatable = false)
{
    SettingRow r;
    r.repeatable = repeatable;
    r.section = QLatin1String(section);
    r.key = QLatin1String(key);
    r.option = QLatin1String(option);
    r.valueName = QLatin1String(valueName);
    r.defaultValue = defaultValue;
    r.accepts = accepts;
    r.help = QString::fromUtf8(help);
    r.parse = parse;
    return r;
}

// A key whose corvane-cli option is a switch standing for one of its values.
SettingRow switchRow(const char *key, const char *option, const char *switchValue,
                     const char *defaultValue, const char *help,
                     bool (*parse)(const QString &, JobSettings *, QString *))
{
    SettingRow r = row("General", key, option, "", QLatin1String(defaultValue), QStringLiteral("0 or 1"),
                       help, parse);
    r.switchValue = QLatin1String(switchValue);
    return r;
}

SettingRow refusedStillApplies(SettingRow r)
{
    r.refusedStillApplies = true;
    return r;
}

std::vector<SettingRow> makeTable()
{
    const QString msRange = QStringLiteral("milliseconds from 0 to %1").arg(ResetWiring::MAX_MS);
    return {
        // The window's own state: written back as the operator works.
        row("General", "COM", "", "", QStringLiteral("0"), QStringLiteral("0 to 31"),
            "The window's serial port: the entry of its port list, COM 1 being 0 (corvane-cli: --port DEVICE).",
            nullptr),
        row("General", "FILE", "", "", QString(), QStringLiteral("a file path"),
            "The window's firmware file (corvane-cli: the file named on its command line).", nullptr),
        row("General", "LAST", "", "", QString(), QStringLiteral("a time"),
            "The firmware file's last-modified time when the count began; a file changed since restarts the count.",
            nullptr),
        row("General", "COUNT", "", "", QStringLiteral("0"), QStringLiteral("a whole number"),
            "Chips programmed since the firmware file last changed.", nullptr),
        row("General", "NETSERVER", "", "", QString::fromLatin1(DEFAULT_NET_SERVER),
            QStringLiteral("a dotted IPv4 address"),
            "The network programmer the window's \"Use Net\" reaches, on UDP port 48 (corvane-cli: --net ADDR[:PORT]).",
            parseNetServer),
        row("General", "LANG", "lang", "zh|en", QString(), QStringLiteral("zh or en"),
            "Language of the stage messages and error texts. Default: Chinese on a Chinese system, else English.",
            parseLang),
        row("General", "CRYSTAL", "crystal-khz", "kHz", QString::number(ISP_thread::DEFAULT_CRYSTAL_KHZ),
            QStringLiteral("a whole number of kHz from %1 to %2")
                .arg(ISP_thread::MIN_CRYSTAL_KHZ)
                .arg(ISP_thread::MAX_CRYSTAL_KHZ),
            "The crystal on the chip's board, named to the ROM bootloader in the synchronisation line; "
            "the LPC21xx/22xx ROMs and our RAM loaders clock their serial port from it.",
            parseCrystal),
        row("General", "FASTBAUD", "fast-baud", "baud", QString::number(ISP_thread::DEFAULT_FAST_BAUD),
            QStringLiteral("a speed from %1 to %2 baud").arg(ISP_thread::MIN_FAST_BAUD).arg(ISP_thread::MAX_FAST_BAUD),
            "Line speed of the fast download on a serial link. Our RAM loaders switch to it when their clock "
            "makes it within 2 %; otherwise, and whenever the link fails at it, the next lower of 3000000, "
            "2000000, 1875000, 1500000, 1250000, 1000000, 921600, 460800 and 230400 is tried, and 115200 "
            "when none works.",
            parseFastBaud),
        switchRow("VERIFY", "no-verify", "0", "1",
                  "1: the flash is read back after the write and compared with the image; 0: not.", parseVerify),
        row("General", "ERASE", "erase", "all|used", QStringLiteral("all"), QStringLiteral("all or used"),
            "What the erase clears: all (the whole flash, or bank, for an image at its start) or used "
            "(only the sectors the image covers, so data above it survives).",
            parseErase),
        switchRow("ALLOW_LOCK", "allow-lock", "1", "0",
                  "1: write an image whose code read protection word is CRP3 or NO_ISP; the chip can then "
                  "never enter ISP again. 0: such an image is refused with 0x5006 before anything is erased.",
                  parseAllowLock),
        switchRow("UNLOCK_ERASE", "unlock-erase", "1", "0",
                  "1: a chip found read-protected (CRP1/CRP2) is erased completely, restarted and programmed "
                  "as a blank chip. 0: the job stops with 0x2006 and the chip is left as it is.",
                  parseUnlockErase),
        refusedStillApplies(row("General", "EXPECT_PART", "expect-part", "parts", QString(),
            QStringLiteral("part names (LPC1769 or 1769), part IDs (0x26113F37) or a family (LPC176*), "
                           "separated by commas"),
            "Program only these parts: another chip ends the job at detection (0x2007), before anything is "
            "erased. Empty: any part.",
            parseExpectPart, true)),
        switchRow("CHECK_VECTORS", "no-vector-check", "0", "1",
                  "1: an image whose first words cannot start on the detected chip (ARM7 code on a Cortex-M part "
                  "or the reverse, a stack pointer outside the part's SRAM, a reset vector without the Thumb bit "
                  "or outside the flash) is refused before the erase. 0: for special images, such as one that "
                  "starts from RAM.",
                  parseCheckVectors),
        row("General", "DETECT_TIMEOUT_S", "detect-timeout", "s", QStringLiteral("0"),
            QStringLiteral("seconds from 0 to %1").arg(ISP_thread::MAX_DETECT_TIMEOUT_S),
            "How long detection probes for a chip. 0: 5000 probes on a serial port (about 100 s), 5 over "
            "the network programmer.",
            parseDetectTimeout),
        row("General", "BINADDRESS", "address", "addr", QString(),
            QStringLiteral("an address, 0x2000 or 8192"),
            "Where a raw binary image (.bin) goes; without it a .bin file is refused with its own code.",
            parseBinaryAddress),
        row("General", "STORE", "store", "url", QStringLiteral("corvane.db"),
            QStringLiteral("an SQLite file, or postgresql://user@host[:port]/database"),
            "Record store for serial numbers and job records. A URL holds no password: libpq's password "
            "file or a Unix-socket login serves. corvane-cli uses a store only with a serial plan, "
            "--store or --records.",
            parseStore),
        row("General", "BENCH", "bench", "name", QString(), QStringLiteral("any name"),
            "This bench's name in the records. Default: the host name.", parseBench),

        row("Reset", "RESET_LINE", "reset-line", "DTR|RTS", QStringLiteral("DTR"), QStringLiteral("DTR or RTS"),
            "The modem line that drives the chip's RESET.", parseResetLine),
        row("Reset", "ISP_LINE", "isp-line", "DTR|RTS", QStringLiteral("RTS"), QStringLiteral("DTR or RTS"),
            "The modem line that drives the chip's ISP-entry pin.", parseIspLine),
        row("Reset", "RESET_INVERT", "reset-invert", "0|1", QStringLiteral("0"), QStringLiteral("0 or 1"),
            "1: RESET is asserted by clearing its line (no inverting transistor between).", parseResetInvert),
        row("Reset", "ISP_INVERT", "isp-invert", "0|1", QStringLiteral("0"), QStringLiteral("0 or 1"),
            "1: the ISP pin is asserted by clearing its line.", parseIspInvert),
        row("Reset", "RESET_PULSE_MS", "reset-pulse-ms", "ms", QStringLiteral("10"), msRange,
            "How long RESET is held (longer for a large reset capacitor).", parsePulse),
        row("Reset", "RESET_WAIT_MS", "reset-wait-ms", "ms", QStringLiteral("10"), msRange,
            "The wait after RESET is let go, before the ISP pin is.", parseWait),
        row("Reset", "RESET_MODE", "reset-mode", "auto|manual", QStringLiteral("auto"),
            QStringLiteral("auto or manual"),
            "manual: no line is touched; the operator is asked to hold ISP and press reset, and the job "
            "waits for the chip's answer as long as detection does.",
            parseResetMode),

        // The serial plan: read as a whole by the plan's own reader (corvane-cli: --serial-plan
        // FILE, a file with the same section).
        row("Serial", "ADDRESS", "", "", QString(), QStringLiteral("an address inside the image"),
            "Where the number's first byte goes: a place the firmware reserves (0xFF bytes).", nullptr),
        row("Serial", "FORMAT", "", "", QString(),
            QStringLiteral("u32le, u32be, u64le, ascii-dec, ascii-hex or mac"),
            "How the number is written: its bytes least or most significant first, ASCII digits, or six "
            "bytes of a MAC address.",
            nullptr),
        row("Serial", "WIDTH", "", "", QString(), QStringLiteral("digits"),
            "ascii-dec and ascii-hex: the number of digits, with leading zeros.", nullptr),
        row("Serial", "PREFIX", "", "", QString(), QStringLiteral("text"),
            "ascii-dec and ascii-hex: text written before the digits.", nullptr),
        row("Serial", "SEQUENCE", "", "", QString(),
            QStringLiteral("a name of letters, digits, '.', '_' and '-'"),
            "The sequence the numbers come from in the store. Without it the sequence is named after FIRST, "
            "so changing LAST or STEP keeps it; a number is never handed out twice.",
            nullptr),
        row("Serial", "FIRST", "", "", QString(),
            QStringLiteral("a number, decimal or 0x hexadecimal (mac: also 00:1A:2B:00:00:00)"),
            "The first number of the sequence.", nullptr),
        row("Serial", "STEP", "", "", QStringLiteral("1"), QStringLiteral("a number"),
            "The step from one number to the next.", nullptr),
        row("Serial", "LAST", "", "", QString(), QStringLiteral("a number"),
            "The last number the plan hands out.", nullptr),

        row("Ports", "COM1 ... COM32", "", "", QString(), QStringLiteral("a device path"),
            "The device the window's entry \"COM n\" opens, instead of /dev/ttyUSB(n-1) (Linux) or \\\\.\\COMn "
            "(Windows).",
            nullptr),
    };
}

}  // namespace

const std::vector<SettingRow> &settingsTable()
{
    static const std::vector<SettingRow> table = makeTable();
    return table;
}

const SettingRow *settingRow(const QString &section, const QString &key)
{
    for (const SettingRow &r : settingsTable()) {
        if (r.section == section && r.key == key)
            return &r;
    }
    return nullptr;
}

QString settingName(const SettingRow &row)
{
    return row.section == QLatin1String("General") ? row.key
                                                    : QStringLiteral("[%1] %2").arg(row.section, row.key);
}

JobSettings defaultJobSettings()
{
    JobSettings settings;
    for (const SettingRow &r : settingsTable()) {
        if (r.parse && !r.defaultValue.isEmpty()) {
            QString unused;
            r.parse(r.defaultValue, &settings, &unused);
        }
    }
    // Defaults are not the bench's description of its wiring, nor a store it named.
    settings.resetWiring.configured = false;
    settings.storeGiven = false;
    return settings;
}

JobSettings readJobSettings(const QSettings &file, QStringList *warnings)
{
    JobSettings settings = defaultJobSettings();
    for (const SettingRow &r : settingsTable()) {
        if (!r.parse)
            continue;
        const QString path = r.section == QLatin1String("General") ? r.key : r.section + QLatin1Char('/') + r.key;
        if (!file.contains(path))
            continue;
        // A refused value keeps the default; the parsers only write what they accept.
        JobSettings attempt = settings;
        QString why;
        // QSettings reads an unquoted "a, b" as a list; the key's text is the whole of it.
        const QVariant value = file.value(path);
        const QString text = value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(','))
                                                                   : value.toString();
        if (r.parse(text, &attempt, &why)) {
            settings = attempt;
        } else {
            if (r.refusedStillApplies)
                settings = attempt;
            settings.resetWiring.configured = settings.resetWiring.configured || r.section == QLatin1String("Reset");
            warnings->append(QStringLiteral("%1 takes %2, not '%3'%4; keeping %5")
                                 .arg(settingName(r), r.accepts,
                                      r.key == QLatin1String("STORE") ? QStringLiteral("...") : text,
                                      why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why),
                                      r.defaultValue.isEmpty() ? QStringLiteral("the default") : r.defaultValue));
        }
    }
    const QString problem = resetWiringProblem(settings.resetWiring);
    if (!problem.isEmpty()) {
        warnings->append(QStringLiteral("[Reset] %1 - using the fixed DTR/RTS sequence").arg(problem));
        settings.resetWiring = ResetWiring();
    }
    return settings;
}

bool JobSettings::operator==(const JobSettings &o) const
{
    const ResetWiring &a = resetWiring;
    const ResetWiring &b = o.resetWiring;
    return crystalKHz == o.crystalKHz && fastBaud == o.fastBaud && verify == o.verify
           && eraseUsedOnly == o.eraseUsedOnly && allowLock == o.allowLock && unlockErase == o.unlockErase
           && language == o.language && store == o.store && storeGiven == o.storeGiven && bench == o.bench
           && netServer == o.netServer && expectedParts == o.expectedParts && checkVectors == o.checkVectors
           && detectTimeoutS == o.detectTimeoutS && rawAddress.given == o.rawAddress.given
           && rawAddress.address == o.rawAddress.address && a.configured == b.configured && a.manual == b.manual
           && a.resetLine == b.resetLine && a.ispLine == b.ispLine && a.resetInverted == b.resetInverted
           && a.ispInverted == b.ispInverted && a.pulseMs == b.pulseMs && a.waitMs == b.waitMs;
}

bool applyJobSettings(const JobSettings &settings, ISP_thread &job)
{
    job.crystalKHz = settings.crystalKHz;
    job.verifyAfterWrite = settings.verify;
    job.resetWiring = settings.resetWiring;
    job.allowLock = settings.allowLock;
    job.unlockErase = settings.unlockErase;
    job.eraseUsedOnly = settings.eraseUsedOnly;
    job.benchName = settings.bench;
    job.expectedParts = settings.expectedParts;
    job.checkVectors = settings.checkVectors;
    job.detectTimeoutS = settings.detectTimeoutS;
    job.rawAddress = settings.rawAddress;
    return job.setFastBaud(settings.fastBaud);
}
