// The window does not handle a folder of sealed documents yet: on a key file
// of version 2 it says so and ends, before the login, and writes nothing.

#include "app_fixture.h"

#include <QDir>
#include <QtTest>

using namespace zh;
using namespace zh::test;

class SealedWindowTest : public QObject {
    Q_OBJECT

private slots:
    void refusesAKeyFileOfVersion2();
};

void SealedWindowTest::refusesAKeyFileOfVersion2()
{
    AppFixture app;
    const QDir folder(QStringLiteral(ZH_SEALED_FOLDER));
    QStringList names = folder.entryList(
        {QStringLiteral("*.vl"), QStringLiteral("*.ovl"), QStringLiteral("content.txt")}, QDir::Files);
    QMap<QString, QByteArray> before;
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        before[name] = file.readAll();
        app.writeFile(name, before[name]);
    }
    app.start();
    QVERIFY(!app.started);
    QCOMPARE(app.dialogs.modalCount, 0);  // no login dialog
    const QStringList shown = MessageTexts(app.dialogs);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.front().contains(QStringLiteral("ist von Version 2 (versiegelte Dokumente)")),
             qPrintable(shown.front()));
    for (const QString& name : names)
        QCOMPARE(app.readFile(name), before[name]);
}

QTEST_MAIN(SealedWindowTest)
#include "tst_sealed_window.moc"
