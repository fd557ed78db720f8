// SPDX-License-Identifier: GPL-2.0-or-later
#include "store/store_location.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The forms a store location takes, for every refusal: the text itself is never repeated,
// since a mistyped password could be anywhere in it.
const char kAcceptedForms[] =
    "a store is an SQLite file path (without '=' and without a 'scheme:' in front) or "
    "postgresql://[user@][host][:port]/database[?host=/socket/folder] (also postgres://), "
    "without a password";

bool isPostgresUrl(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString passwordRefused()
{
    return QStringLiteral("the store location holds a password (not repeated here); leave it out and "
                          "put it into the PostgreSQL password file (~/.pgpass or PGPASSFILE), or log "
                          "in through the Unix socket as the same user");
}

// user:password@ in the authority, plain or percent-encoded. Read from the raw text, before
// any URL parser: a password holding '/', '?', '#' or '@' moves the parser's idea of where the
// authority ends, and the user part is whatever comes before the last '@'.
bool authorityHasPassword(const QString &text)
{
    const QString rest = text.mid(text.indexOf(QLatin1String("://")) + 3);
    const int at = rest.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return false;
    const QString userPart = rest.left(at);
    return userPart.contains(QLatin1Char(':'))
           || QUrl::fromPercentEncoding(userPart.toUtf8()).contains(QLatin1Char(':'));
}

bool parsePostgres(const QString &text, StoreLocation *location, QString *why)
{
    if (authorityHasPassword(text)) {
        *why = passwordRefused();
        return false;
    }
    // QUrl's own error text quotes the input: only our words are given.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !url.password().isEmpty()) {
        *why = QStringLiteral("the store location is no valid URL: %1").arg(QLatin1String(kAcceptedForms));
        return false;
    }
    location->kind = StoreLocation::Postgres;
    location->user = url.userName();
    location->host = url.host();
    location->port = url.port(-1);
    location->database = url.path().mid(1);
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key.contains(QLatin1String("pass"), Qt::CaseInsensitive)) {
            *why = passwordRefused();
            return false;
        }
        if (key != QLatin1String("host") || !value.startsWith(QLatin1Char('/'))) {
            *why = QStringLiteral("the store URL takes no parameter but ?host=/socket/folder: %1")
                       .arg(QLatin1String(kAcceptedForms));
            return false;
        }
        location->host = value;
    }
    if (location->database.isEmpty() || location->database.contains(QLatin1Char('/'))) {
        *why = QStringLiteral("the store URL names no database: %1").arg(QLatin1String(kAcceptedForms));
        return false;
    }
    return true;
}

}  // namespace

QString StoreLocation::text() const
{
    if (kind == Sqlite)
        return path;
    // Written out by hand: QUrl drops the "//" of an empty host, which would read back as a
    // location in neither form.
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        text += QString::fromLatin1(QUrl::toPercentEncoding(user)) + QLatin1Char('@');
    if (!host.startsWith(QLatin1Char('/')))
        text += host;
    if (port > 0)
        text += QLatin1Char(':') + QString::number(port);
    text += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(database));
    if (host.startsWith(QLatin1Char('/')))
        text += QStringLiteral("?host=") + host;
    return text;
}

bool parseStoreLocation(const QString &text, StoreLocation *location, QString *why)
{
    const QString trimmed = text.trimmed();
    *location = StoreLocation();
    if (trimmed.isEmpty()) {
        *why = QStringLiteral("the store is not named: %1").arg(QLatin1String(kAcceptedForms));
        return false;
    }
    if (isPostgresUrl(trimmed))
        return parsePostgres(trimmed, location, why);
    // Anything that is not plainly a file would otherwise become one: a mistyped URL
    // ("postgresql:user@host", "postgres:/db") or a key=value connection string, each an
    // empty store of its own that starts the numbers again. A Windows drive ("C:\") is a path.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (trimmed.contains(QLatin1Char('=')) || scheme.match(trimmed).hasMatch()) {
        *why = trimmed.contains(QLatin1String("pass"), Qt::CaseInsensitive)
                   ? passwordRefused()
                   : QStringLiteral("the store location is neither form: %1").arg(QLatin1String(kAcceptedForms));
        return false;
    }
    location->kind = StoreLocation::Sqlite;
    location->path = trimmed;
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
