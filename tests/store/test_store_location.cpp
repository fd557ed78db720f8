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
    QTest::newRow("sqlite: prefix") << "sqlite:/srv/line4/corvane.db" << true << "sqlite|/srv/line4/corvane.db";
    QTest::newRow("server") << "postgresql://line4@db.example:5433/records" << true
                            << "postgresql|line4|db.example|5433|records";
    QTest::newRow("short scheme, default port") << "postgres://line4@db/records" << true
                                                << "postgresql|line4|db|-1|records";
    QTest::newRow("Unix socket folder") << "postgresql:///records?host=/var/run/postgresql" << true
                                        << "postgresql||/var/run/postgresql|-1|records";
    QTest::newRow("password in the URL") << "postgresql://line4:secret@db/records" << false << "";
    QTest::newRow("password as a parameter") << "postgresql://line4@db/records?password=secret" << false << "";
    QTest::newRow("unknown parameter") << "postgresql://line4@db/records?sslmode=disable" << false << "";
    QTest::newRow("no database") << "postgresql://line4@db" << false << "";
    QTest::newRow("another scheme") << "mysql://line4@db/records" << false << "";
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
    // The reason never repeats a password.
    QVERIFY2(!why.contains(QLatin1String("secret")), qPrintable(why));
    if (!ok) {
        QVERIFY(!why.isEmpty());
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
