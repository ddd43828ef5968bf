// The version resource: the values the about box shows, looked up by block path.

#include "platform/version_info.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zh;
using zh::test::WriteBytes;

// Looks up values in a VersionResource by paths with backslashes, first in the program's own
// resource and then in temporary folders. The folder tests show the layout behind it: each block
// is a subfolder and each value a file holding the text. A failed lookup gives an empty string and
// no error, so only exists() tells a missing resource from a missing value.
class VersionInfoTest : public QObject {
    Q_OBJECT

private slots:
    void programResource_data();
    void programResource();
    void otherLanguageBlockOnly();
    void noResource();
};

void VersionInfoTest::programResource_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    const QString block = kGermanStringBlock.toString();
    QTest::newRow("version") << block + "FileVersion"
                             << "1.1.0.1";
    QTest::newRow("description") << block + "FileDescription"
                                 << "Zettelhort";
    QTest::newRow("legal notice") << block + "LegalCopyright"
                                  << QStringView(u"\u00A9 2026 Zettelhort-Entwickler").toString();
    QTest::newRow("missing key") << block + "Comments"
                                 << "";
    // 0409 is US English and 0407 German. The program's resource has no value under the former,
    // and the lookup does not fall back to the latter.
    QTest::newRow("other language") << "StringFileInfo\\040904E4\\FileVersion"
                                    << "";
    // The path ends with the separator and so names the block itself, which is no value.
    QTest::newRow("block without key") << block << "";
    QTest::newRow("no climbing out") << "StringFileInfo\\..\\StringFileInfo\\040704E4\\FileVersion"
                                     << "";
}

void VersionInfoTest::programResource()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const VersionResource resource = VersionResource::ofProgram();
    QVERIFY(resource.exists());
    QCOMPARE(resource.value(path), expected);
}

void VersionInfoTest::otherLanguageBlockOnly()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("StringFileInfo/040904E4"));
    WriteBytes(dir.filePath("StringFileInfo/040904E4/FileVersion"), "2.0");
    const VersionResource resource(dir.path());
    QVERIFY(resource.exists());
    QCOMPARE(resource.value(u"StringFileInfo\\040904E4\\FileVersion"), QString("2.0"));
    // The version exists only in the other language's block, and a lookup must not borrow it from
    // there.
    QCOMPARE(resource.value(kGermanStringBlock.toString() + "FileVersion"), QString());
}

void VersionInfoTest::noResource()
{
    QTemporaryDir dir;
    // This folder is never created. Constructing the resource must still succeed, with exists()
    // reporting the absence.
    const VersionResource resource(dir.filePath("none"));
    QVERIFY(!resource.exists());
    QCOMPARE(resource.value(kGermanStringBlock.toString() + "FileVersion"), QString());
}

QTEST_GUILESS_MAIN(VersionInfoTest)
#include "tst_version_info.moc"
