// SPDX-License-Identifier: GPL-2.0-or-later
#include "store/store_location.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

bool isPostgresUrl(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

bool parsePostgres(const QString &text, StoreLocation *location, QString *why)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        *why = QStringLiteral("'%1' is not a valid URL: %2").arg(maskStorePassword(text), url.errorString());
        return false;
    }
    // A password here would end up in setting.ini, a command line or a log.
    if (!url.password().isEmpty()) {
        *why = QStringLiteral("'%1' holds a password; leave it out of the URL and put it into the "
                              "PostgreSQL password file (~/.pgpass or PGPASSFILE), or log in "
                              "through the Unix socket as the same user")
                   .arg(maskStorePassword(text));
        return false;
    }
    location->kind = StoreLocation::Postgres;
    location->user = url.userName();
    location->host = url.host();
    location->port = url.port(-1);
    location->database = url.path().mid(1);
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("host")) {
            location->host = value;
        } else if (key == QLatin1String("password")) {
            *why = QStringLiteral("'%1' holds a password; use the PostgreSQL password file instead")
                       .arg(maskStorePassword(text));
            return false;
        } else {
            *why = QStringLiteral("'%1': the store URL takes no '%2'").arg(maskStorePassword(text), key);
            return false;
        }
    }
    if (location->database.isEmpty() || location->database.contains(QLatin1Char('/'))) {
        *why = QStringLiteral("'%1' names no database (postgresql://user@host/database)")
                   .arg(maskStorePassword(text));
        return false;
    }
    return true;
}

}  // namespace

QString StoreLocation::text() const
{
    if (kind == Sqlite)
        return path;
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    if (!host.startsWith(QLatin1Char('/')))
        url.setHost(host);
    url.setPort(port);
    url.setPath(QLatin1Char('/') + database);
    QString text = url.toString();
    if (host.startsWith(QLatin1Char('/')))
        text += QStringLiteral("?host=") + host;
    return text;
}

bool parseStoreLocation(const QString &text, StoreLocation *location, QString *why)
{
    const QString trimmed = text.trimmed();
    *location = StoreLocation();
    if (trimmed.isEmpty()) {
        *why = QStringLiteral("the store is not named");
        return false;
    }
    if (isPostgresUrl(trimmed))
        return parsePostgres(trimmed, location, why);
    QString path = trimmed;
    if (path.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive))
        path = path.mid(7);
    // Any other scheme is a mistake, not a file name ("c:" of a Windows path aside).
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+://"));
    if (scheme.match(path).hasMatch()) {
        *why = QStringLiteral("'%1': a store is an SQLite file or a postgresql:// URL")
                   .arg(maskStorePassword(trimmed));
        return false;
    }
    if (path.isEmpty()) {
        *why = QStringLiteral("the SQLite store names no file");
        return false;
    }
    location->kind = StoreLocation::Sqlite;
    location->path = path;
    return true;
}

QString maskStorePassword(const QString &text)
{
    // scheme://user:password@  and  password=... in a query or a key-value string
    static const QRegularExpression inAuthority(QStringLiteral("(://[^:/@?#\\s]*):[^@/?#\\s]*@"));
    static const QRegularExpression inQuery(QStringLiteral("(password=)[^&\\s]*"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString masked = text;
    masked.replace(inAuthority, QStringLiteral("\\1:***@"));
    masked.replace(inQuery, QStringLiteral("\\1***"));
    return masked;
}
