// SPDX-License-Identifier: GPL-2.0-or-later
// Where the record store lives: an SQLite file, or a database on a PostgreSQL server named by
// a URL. No password is ever taken from the URL: libpq reads it from its password file
// (~/.pgpass or PGPASSFILE), or a Unix-socket peer login needs none.
#pragma once
#include <QString>

struct StoreLocation {
    enum Kind { Sqlite, Postgres };
    Kind kind = Sqlite;
    QString path;      // SQLite: the database file
    QString host;      // PostgreSQL: host name, or the folder of its Unix socket (starts with '/');
                       // empty: libpq's default socket
    int port = -1;     // -1: libpq's default
    QString database;
    QString user;      // empty: the name of the user we run as

    // For the operator: the file, or the URL (it never holds a password).
    QString text() const;
};

// STORE's value: "postgresql://[user@][host][:port]/database[?host=/socket/folder]" (also
// "postgres://"), or a file path without '=' that begins with no "scheme:". False for anything
// else and for any password; the reason names the accepted forms and never repeats the text.
bool parseStoreLocation(const QString &text, StoreLocation *location, QString *why);

// text with the password of any URL in it replaced by "***", for messages and logs.
QString maskStorePassword(const QString &text);
