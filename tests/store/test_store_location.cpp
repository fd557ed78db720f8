// SPDX-License-Identifier: GPL-2.0-or-later
// STORE's value: what each form names, what is refused, and that no password is ever shown.
#include <QTest>

#include "store/store_location.h"

class StoreLocationTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void mask_data();
    void mask();
};

void StoreLocationTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("described");  // kind|path or kind|user|host|port|database

    QTest::newRow("file") << "corvane.db" << true << "sqlite|corvane.db";
    QTest::newRow("absolute file") << "/srv/line4/corvane.db" << true << "sqlite|/srv/line4/corvane.db";
    QTest::newRow("Windows drive") << "C:\\line4\\corvane.db" << true << "sqlite|C:\\line4\\corvane.db";
    QTest::newRow("server") << "postgresql://line4@db.example:5433/records" << true
                            << "postgresql|line4|db.example|5433|records";
    QTest::newRow("short scheme, default port") << "postgres://line4@db/records" << true
                                                << "postgresql|line4|db|-1|records";
    QTest::newRow("Unix socket folder") << "postgresql:///records?host=/var/run/postgresql" << true
                                        << "postgresql||/var/run/postgresql|-1|records";
    // Each of these used to open a new, empty SQLite file of that name (or leaked the password).
    QTest::newRow("scheme without //") << "postgresql:line4@db/records" << false << "";
    QTest::newRow("scheme with one /") << "postgres:/records" << false << "";
    QTest::newRow("sqlite: prefix") << "sqlite:/srv/line4/corvane.db" << false << "";
    QTest::newRow("another scheme") << "mysql://line4@db/records" << false << "";
    QTest::newRow("key=value string") << "host=db dbname=records user=line4" << false << "";
    QTest::newRow("key=value with secret") << "host=db dbname=records password=secret" << false << "";
    QTest::newRow("password in the URL") << "postgresql://line4:secret@db/records" << false << "";
    QTest::newRow("encoded colon") << "postgresql://line4%3Asecret@db/records" << false << "";
    QTest::newRow("encoded password") << "postgresql://line4:%73ecret@db/records" << false << "";
    QTest::newRow("password with /") << "postgresql://line4:sec/ret@db/records" << false << "";
    QTest::newRow("password with ?") << "postgresql://line4:sec?ret@db/records" << false << "";
    QTest::newRow("password with #") << "postgresql://line4:sec#ret@db/records" << false << "";
    QTest::newRow("password with @") << "postgresql://line4:sec@ret@db/records" << false << "";
    QTest::newRow("password with space") << "postgresql://line4:sec ret@db/records" << false << "";
    QTest::newRow("password as a parameter") << "postgresql://line4@db/records?password=secret" << false << "";
    QTest::newRow("encoded parameter name") << "postgresql://line4@db/records?pass%77ord=secret" << false << "";
    QTest::newRow("unknown parameter") << "postgresql://line4@db/records?sslmode=secret" << false << "";
    QTest::newRow("host parameter not a folder") << "postgresql://db/records?host=secret" << false << "";
    QTest::newRow("invalid URL") << "postgresql://line4@db:secret/records" << false << "";
    QTest::newRow("no database") << "postgresql://line4@db" << false << "";
    QTest::newRow("empty") << "  " << false << "";
}

void StoreLocationTest::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, described);
    StoreLocation location;
    QString why;
    QCOMPARE(parseStoreLocation(text, &location, &why), ok);
    // The reason never repeats the text (a password may hide anywhere in it) and names the forms.
    QVERIFY2(!why.contains(QLatin1String("secret")) && !why.contains(QLatin1String("ret@")), qPrintable(why));
    if (!ok) {
        QVERIFY2(why.contains(QLatin1String("postgresql://")) || why.contains(QLatin1String("password file")),
                 qPrintable(why));
        return;
    }
    const QString got = location.kind == StoreLocation::Sqlite
                            ? QStringLiteral("sqlite|") + location.path
                            : QStringLiteral("postgresql|%1|%2|%3|%4")
                                  .arg(location.user, location.host).arg(location.port).arg(location.database);
    QCOMPARE(got, described);
    // What is printed reads back as the same store.
    StoreLocation again;
    QVERIFY2(parseStoreLocation(location.text(), &again, &why), qPrintable(location.text()));
    QCOMPARE(again.text(), location.text());
}

void StoreLocationTest::mask_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    QTest::newRow("user and password") << "postgresql://line4:s3cr:et@db/records"
                                       << "postgresql://line4:***@db/records";
    QTest::newRow("parameter") << "postgresql://db/records?password=s3cret&x=1"
                               << "postgresql://db/records?password=***&x=1";
    QTest::newRow("in a sentence") << "cannot open postgresql://a:b@c/d: refused"
                                   << "cannot open postgresql://a:***@c/d: refused";
    QTest::newRow("nothing to hide") << "postgresql://line4@db:5432/records" << "postgresql://line4@db:5432/records";
}

void StoreLocationTest::mask()
{
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(maskStorePassword(text), masked);
}

QTEST_GUILESS_MAIN(StoreLocationTest)
#include "test_store_location.moc"
