// SPDX-License-Identifier: GPL-2.0-or-later
// A PostgreSQL server of a test's own: initdb and pg_ctl in a temporary folder, reached only
// through a Unix socket in that folder (no TCP port), stopped and removed with the object.
// PostgreSQL refuses to run as root, so under root (CI) the server runs as the user nobody
// in a folder that user owns.
#pragma once
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <unistd.h>

class PostgresServer {
public:
    ~PostgresServer() { stop(); }

    // The newest installed server's programs (/usr/lib/postgresql/N/bin); empty when none is.
    static QString binDir()
    {
        QDir root(QStringLiteral("/usr/lib/postgresql"));
        QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(versions.begin(), versions.end(),
                  [](const QString &a, const QString &b) { return a.toDouble() > b.toDouble(); });
        for (const QString &version : versions) {
            const QString bin = root.filePath(version + QStringLiteral("/bin"));
            if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable()
                && QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable())
                return bin;
        }
        return QString();
    }

    // fsync off for tests (fast, nothing to lose); on for a benchmark's honest figures.
    bool start(bool fsync, QString *why)
    {
        bin = binDir();
        if (bin.isEmpty()) {
            *why = QStringLiteral("no PostgreSQL server programs under /usr/lib/postgresql");
            return false;
        }
        dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/corvane-pg-XXXXXX"));
        if (!dir->isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        if (geteuid() == 0) {
            const passwd *nobody = getpwnam("nobody");
            if (!nobody || chown(qPrintable(dir->path()), nobody->pw_uid, nobody->pw_gid) != 0) {
                *why = QStringLiteral("cannot hand the folder to the user nobody");
                return false;
            }
            asUser = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                      QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups"),
                      QStringLiteral("--")};
        }
        const QString data = dir->filePath(QStringLiteral("data"));
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("corvane"),
                  QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--no-sync")},
                 why))
            return false;
        options = QStringLiteral("-c listen_addresses='' -c unix_socket_directories='%1' -c fsync=%2")
                      .arg(dir->path(), fsync ? QStringLiteral("on") : QStringLiteral("off"));
        return startAgain(why);
    }

    // After stop(): the same server, with the data it had, at the same URL.
    bool startAgain(QString *why)
    {
        if (!run(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), dir->filePath(QStringLiteral("data")), QStringLiteral("-o"), options,
                  QStringLiteral("-l"), dir->filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                  QStringLiteral("start")},
                 why))
            return false;
        running = true;
        return true;
    }

    void stop()
    {
        if (!running)
            return;
        QString ignored;
        run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), dir->filePath(QStringLiteral("data")), QStringLiteral("-m"),
             QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")},
            &ignored);
        running = false;
    }

    // The store URL: the superuser's database, through the socket folder.
    QString url() const
    {
        return QStringLiteral("postgresql://corvane@localhost/postgres?host=%1").arg(dir->path());
    }
    QString socketDir() const { return dir->path(); }
    bool made() const { return dir != nullptr; }  // start() has set the server up

private:
    bool run(const QString &program, const QStringList &args, QString *why)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        const QString path = bin + QLatin1Char('/') + program;
        if (asUser.isEmpty())
            process.start(path, args);
        else
            process.start(asUser.first(), asUser.mid(1) + QStringList{path} + args);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            *why = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
            return false;
        }
        return true;
    }

    QString bin;
    std::unique_ptr<QTemporaryDir> dir;
    QStringList asUser;
    QString options;
    bool running = false;
};
