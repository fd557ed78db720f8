// corvane-cli: the programming job for scripts and production lines. It drives the same
// ISP_thread as the window, so a chip it programs gets exactly what the window would write.
// It needs no display and keeps no settings of its own (no setting.ini).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
#include <cstdio>

#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/job_outcome.h"
#include "cli/job_session.h"
#include "i18n/language.h"

namespace {

bool showDebugLines = false;

// The job writes a few debug lines (image base, chip); they belong with the trace, not with
// the stage messages that scripts read.
void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg && !showDebugLines)
        return;
    const QByteArray line = (type == QtDebugMsg ? "debug: " : "corvane-cli: ") + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

}  // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
#ifdef SIGPIPE
    // A reader that goes away (`corvane-cli ... | head -1`) must not kill a job halfway
    // through the flash; output to it is simply lost.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));

    const ParsedCommandLine parsed = parseCommandLine(QCoreApplication::arguments());
    switch (parsed.kind) {
    case ParsedCommandLine::Help:
    case ParsedCommandLine::Version:
        print(stdout, parsed.text);
        return EXIT_JOB_OK;
    case ParsedCommandLine::UsageError:
        print(stderr, QStringLiteral("corvane-cli: %1\nTry 'corvane-cli --help' for the options.\n")
                          .arg(parsed.text));
        return EXIT_USAGE;
    case ParsedCommandLine::Run:
        break;
    }
    const CliOptions &options = parsed.options;
    Language language = systemLanguage();
    if (!options.language.isEmpty())
        parseLanguage(options.language, &language);
    installLanguage(language);
    showDebugLines = options.trace;
    qInstallMessageHandler(messageHandler);

    Console console(options.quiet, options.json);
    JobOutcome outcome;
    {
        JobSession session(options, console, clock);
        outcome = session.run();
    }
    if (!outcome.ok)
        console.error(QStringLiteral("error %1: %2").arg(codeText(outcome.code), outcome.message));
    if (!outcome.hint.isEmpty())
        console.error(outcome.hint);
    console.result(options.json ? summaryJson(outcome) : summaryLine(outcome));
    return outcome.ok ? EXIT_JOB_OK : EXIT_JOB_FAILED;
}
