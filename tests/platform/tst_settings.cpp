// The settings file: the folders it gives after the "*" rule, the tab option,
// the empty catalogue made at start, and the write at a close request.

#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zh;
using zh::test::ReadBytes;
using zh::test::WriteBytes;

namespace {

// Runs the settings functions against real files in temporary folders. The reading tests pass each
// row's bytes to ProgramWithSettings, which puts them beside the program as its settings file, and
// then compare the fields that ReadSettings returns. The writing tests create the catalogue or
// store the tab option and check the bytes on disk, or the text of the FileError when the path
// cannot be written. kNoFile marks the rows without a settings file, which is a different case
// from an empty one.
const QByteArray kNoFile = "<no file>";

// A program in dir with the given settings file beside it (none for kNoFile).
ProgramPaths ProgramWithSettings(const QTemporaryDir& dir, const QByteArray& ini)
{
    // The program file itself is never created; ProgramPaths needs only its path to derive the
    // names of the neighbouring files.
    const ProgramPaths paths(dir.filePath("zettelhort"));
    if (ini != kNoFile)
        WriteBytes(paths.settingsFile(), ini);
    return paths;
}

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void programPaths_data();
    void programPaths();
    void readsFolders_data();
    void readsFolders();
    void readsTabOption_data();
    void readsTabOption();
    void readsTimeOptions_data();
    void readsTimeOptions();
    void readsLockAndWatchOptions_data();
    void readsLockAndWatchOptions();
    void createsEmptyCatalogueOnlyWhenMissing();
    void catalogueThatCannotBeCreated();
    void writesTabOption();
    void tabOptionWriteFailure();
};

void SettingsTest::programPaths_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("keyFile");

    QTest::newRow("no extension") << "/opt/zh/zettelhort"
                                  << "/opt/zh/"
                                  << "/opt/zh/zettelhort.ini"
                                  << "/opt/zh/zettelhort.ovl";
    QTest::newRow("extension replaced") << "/opt/zh/zettelhort.exe"
                                        << "/opt/zh/"
                                        << "/opt/zh/zettelhort.ini"
                                        << "/opt/zh/zettelhort.ovl";
    // The only dot belongs to the folder. Cutting the whole path at its last dot would give
    // "/opt/zh.ini", so the extension has to be sought in the file name alone.
    QTest::newRow("dot in the folder only") << "/opt/zh.d/zettelhort"
                                            << "/opt/zh.d/"
                                            << "/opt/zh.d/zettelhort.ini"
                                            << "/opt/zh.d/zettelhort.ovl";
    // A bare program name is taken to lie in the current folder, and all three results still come
    // out with their full path.
    QTest::newRow("relative to the current folder")
        << "zettelhort" << QDir::currentPath() + "/" << QDir::currentPath() + "/zettelhort.ini"
        << QDir::currentPath() + "/zettelhort.ovl";
}

void SettingsTest::programPaths()
{
    QFETCH(QString, program);
    QFETCH(QString, folder);
    QFETCH(QString, settings);
    QFETCH(QString, keyFile);

    const ProgramPaths paths(program);
    QCOMPARE(paths.programFolder(), folder);
    QCOMPARE(paths.settingsFile(), settings);
    QCOMPARE(paths.keyFile(), keyFile);
}

// "P/" in the expected folders stands for the program folder.
void SettingsTest::readsFolders_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<QString>("importDir");

    // 300 characters follow the star, 45 more than are kept. Both folders end up with the first
    // 255, and the data folder gets its separator in addition to these.
    const QByteArray star300 = "*" + QByteArray(300, 'd');
    const QString first255 = QString(255, u'd');

    QTest::newRow("no settings file") << kNoFile << "P/"
                                      << "";
    QTest::newRow("no keys") << QByteArray("[Optionen]\r\nDateiAnzeige=1\r\n") << "P/"
                             << "";
    // An empty value acts like a missing key: the data folder falls back to the program folder,
    // while the import folder stays empty.
    QTest::newRow("empty values") << QByteArray("[System]\r\nData=\r\nImport=\r\n") << "P/"
                                  << "";
    QTest::newRow("star and name") << QByteArray("[System]\r\nData=*daten\r\nImport=*imp\r\n") << "P/daten/"
                                   << "P/imp";
    // A lone star means the program folder itself, for both keys. For the import folder this
    // differs from an empty value, which gives no folder at all.
    QTest::newRow("star alone") << QByteArray("[System]\r\nData=*\r\nImport=*\r\n") << "P/"
                                << "P/";
    // Section and key names match in any case. Only the data folder gets a closing separator; the
    // import folder is kept as written.
    QTest::newRow("absolute without separator")
        << QByteArray("[system]\r\ndata=/safe\r\nimport=/in\r\n") << "/safe/"
        << "/in";
    QTest::newRow("absolute with separator")
        << QByteArray("[System]\r\nData=/safe/\r\nImport=/in/\r\n") << "/safe/"
        << "/in/";
    // Without a star the path is not placed below the program folder. It stays relative and only
    // gains the closing separator.
    QTest::newRow("relative to the current folder") << QByteArray("[System]\r\nData=daten\r\n") << "daten/"
                                                    << "";
    QTest::newRow("at most 255 characters after the star")
        << "[System]\r\nData=" + star300 + "\r\nImport=" + star300 + "\r\n"
        << "P/" + first255 + "/"
        << "P/" + first255;
    // Byte 0xE4 is "ä" in Windows-1252 but no complete character in UTF-8, so the row fails if the
    // file is decoded with the wrong one.
    QTest::newRow("Windows-1252 bytes")
        << QByteArray("[System]\r\nData=*D\xE4ten\r\n") << QStringView(u"P/D\u00E4ten/").toString() << "";
}

void SettingsTest::readsFolders()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, dataDir);
    QFETCH(QString, importDir);

    QTemporaryDir dir;
    const ProgramPaths paths = ProgramWithSettings(dir, ini);
    const QString programFolder = dir.path() + "/";
    // The temporary folder's name is not known when the rows are built, so it is put in here:
    // "P/daten/" becomes that folder followed by "/daten/", while "/safe/" has nothing to replace.
    dataDir.replace("P/", programFolder);
    importDir.replace("P/", programFolder);

    const Settings settings = ReadSettings(paths);
    QCOMPARE(settings.dataDir, dataDir);
    QCOMPARE(settings.importDir, importDir);
    // The catalogue's name is appended directly, which works because dataDir ends with a separator
    // in every row.
    QCOMPARE(settings.catalogueFile, dataDir + "content.txt");
    // Reading must leave no trace: neither a settings file nor a catalogue or data folder may
    // appear just because ReadSettings ran.
    QCOMPARE(test::FolderEntries(dir.path()), ini == kNoFile ? QStringList() : QStringList{"zettelhort.ini"});
}

void SettingsTest::readsTabOption_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("atBottom");

    QTest::newRow("1") << QByteArray("[Optionen]\r\nDateiAnzeige=1\r\n") << true;
    // Hexadecimal is accepted, so this is 16. Any number other than 0 switches the option on, as
    // the rows with 7 and -1 confirm.
    QTest::newRow("0x10") << QByteArray("[Optionen]\r\nDateiAnzeige=0x10\r\n") << true;
    QTest::newRow("7") << QByteArray("[optionen]\r\ndateianzeige=7\r\n") << true;
    QTest::newRow("-1") << QByteArray("[Optionen]\r\nDateiAnzeige=-1\r\n") << true;
    QTest::newRow("0") << QByteArray("[Optionen]\r\nDateiAnzeige=0\r\n") << false;
    // A word that is no number leaves the option off, just like an empty value or a missing key.
    QTest::newRow("ja") << QByteArray("[Optionen]\r\nDateiAnzeige=ja\r\n") << false;
    QTest::newRow("empty") << QByteArray("[Optionen]\r\nDateiAnzeige=\r\n") << false;
    QTest::newRow("absent") << QByteArray("[System]\r\nData=*\r\n") << false;
    QTest::newRow("no settings file") << kNoFile << false;
}

void SettingsTest::readsTabOption()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, atBottom);

    QTemporaryDir dir;
    QCOMPARE(ReadSettings(ProgramWithSettings(dir, ini)).fileNamesAtBottom, atBottom);
}

void SettingsTest::readsTimeOptions_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("clipboardSeconds");
    QTest::addColumn<int>("lockMinutes");

    QTest::newRow("defaults") << QByteArray("[Optionen]\r\nDateiAnzeige=1\r\n") << 30 << 0;
    QTest::newRow("no settings file") << kNoFile << 30 << 0;
    // The two notations can be mixed within one file: 45 is decimal, and 0x0a is hexadecimal for
    // 10.
    QTest::newRow("set") << QByteArray("[Optionen]\r\nZwischenablage=45\r\nSperrzeit=0x0a\r\n") << 45 << 10;
    QTest::newRow("off") << QByteArray("[optionen]\r\nzwischenablage=0\r\nsperrzeit=0\r\n") << 0 << 0;
    // Negative times become 0, which means off. The clipboard time shows that this is not the
    // default, as that would be 30.
    QTest::newRow("negative is off") << QByteArray("[Optionen]\r\nZwischenablage=-5\r\nSperrzeit=-5\r\n") << 0
                                     << 0;
    QTest::newRow("a day") << QByteArray("[Optionen]\r\nSperrzeit=1440\r\n") << 30 << 1440;
    // 1440 minutes are 24 hours and the upper bound. 1441 is cut to it, and so is the largest int
    // in the next row, which must not overflow on the way.
    QTest::newRow("above a day") << QByteArray("[Optionen]\r\nSperrzeit=1441\r\n") << 30 << 1440;
    QTest::newRow("largest integer") << QByteArray("[Optionen]\r\nSperrzeit=2147483647\r\n") << 30 << 1440;
    // What is no number gives the default, 30 and 0, and not the 0 that a negative clipboard time
    // gives.
    QTest::newRow("no number") << QByteArray("[Optionen]\r\nZwischenablage=lang\r\nSperrzeit=\r\n") << 30
                               << 0;
}

void SettingsTest::readsTimeOptions()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, clipboardSeconds);
    QFETCH(int, lockMinutes);

    QTemporaryDir dir;
    const Settings settings = ReadSettings(ProgramWithSettings(dir, ini));
    // count() returns the bare number in the field's own unit, so changing the unit of either
    // field would make these rows fail.
    QCOMPARE(settings.clipboardKeep.count(), clipboardSeconds);
    QCOMPARE(settings.lockAfter.count(), lockMinutes);
}

void SettingsTest::readsLockAndWatchOptions_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("editLocks");
    QTest::addColumn<bool>("liveView");
    QTest::addColumn<bool>("lockWithSession");

    // These three options are on unless the file says otherwise, the opposite of the tab option,
    // so a missing key must not be read as 0.
    QTest::newRow("absent: all on") << QByteArray("[System]\r\nData=*\r\n") << true << true << true;
    QTest::newRow("no settings file") << kNoFile << true << true << true;
    QTest::newRow("locks off") << QByteArray("[Optionen]\r\nSperren=0\r\n") << false << true << true;
    QTest::newRow("live view off") << QByteArray("[optionen]\r\nbeobachten=0\r\n") << true << false << true;
    QTest::newRow("both off") << QByteArray("[Optionen]\r\nSperren=0\r\nBeobachten=0\r\n") << false << false
                              << true;
    // This key begins with the same letters as "Sperren". Switching it off must leave editLocks
    // alone, so keys have to be compared by their whole name.
    QTest::newRow("session lock off")
        << QByteArray("[Optionen]\r\nSperreMitSitzung=0\r\n") << true << true << false;
}

void SettingsTest::readsLockAndWatchOptions()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, editLocks);
    QFETCH(bool, liveView);
    QFETCH(bool, lockWithSession);

    QTemporaryDir dir;
    const Settings settings = ReadSettings(ProgramWithSettings(dir, ini));
    QCOMPARE(settings.editLocks, editLocks);
    QCOMPARE(settings.liveView, liveView);
    QCOMPARE(settings.lockWithSession, lockWithSession);
}

void SettingsTest::createsEmptyCatalogueOnlyWhenMissing()
{
    QTemporaryDir dir;
    const QString catalogue = dir.filePath("content.txt");
    CreateCatalogueIfMissing(catalogue);
    QCOMPARE(ReadBytes(catalogue), QByteArray());

    WriteBytes(catalogue, "[A]\r\nRoot=Banken\r\n");
    // The second call meets a catalogue with content. It must neither truncate nor rewrite it, or
    // every start of the program would empty the user's catalogue.
    CreateCatalogueIfMissing(catalogue);
    QCOMPARE(ReadBytes(catalogue), QByteArray("[A]\r\nRoot=Banken\r\n"));
}

void SettingsTest::catalogueThatCannotBeCreated()
{
    QTemporaryDir dir;
    // A regular file in the place of a folder makes creation below it fail whatever rights the
    // test runs with; a write-protected folder would not stop the superuser.
    WriteBytes(dir.filePath("plain"), "x");
    const std::pair<QString, QString> unwritable[] = {
        {dir.filePath("missing/content.txt"), "Verzeichnis nicht gefunden"},
        {dir.filePath("plain/content.txt"), "ein Teil des Pfades ist kein Verzeichnis"},
    };
    for (const auto& [catalogue, cause] : unwritable) {
        try {
            CreateCatalogueIfMissing(catalogue);
            QFAIL("no error for an unwritable data folder");
        } catch (const FileError& error) {
            QCOMPARE(error.text(), "Datei " + catalogue + " kann nicht erstellt werden: " + cause);
        }
    }
}

void SettingsTest::writesTabOption()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("zettelhort.ini");
    // No settings file exists yet, so the write has to create the file and the section as well as
    // the key.
    WriteFileNamesAtBottom(ini, true);
    QCOMPARE(ReadBytes(ini), QByteArray("[Optionen]\r\nDateiAnzeige=1\r\n"));

    WriteBytes(ini, "[System]\r\nData=*daten\r\n[optionen]\r\ndateianzeige=0x10\r\n");
    // Only the one line changes: the other section and the spelling of "[optionen]" survive, while
    // the key takes on its standard spelling and 0x10 becomes 0.
    WriteFileNamesAtBottom(ini, false);
    QCOMPARE(ReadBytes(ini), QByteArray("[System]\r\nData=*daten\r\n[optionen]\r\nDateiAnzeige=0\r\n"));
}

void SettingsTest::tabOptionWriteFailure()
{
    QTemporaryDir dir;
    WriteBytes(dir.filePath("plain"), "x");
    // The path runs through a regular file, so the folder needed for the settings file cannot
    // exist.
    const QString ini = dir.filePath("plain/zettelhort.ini");
    try {
        WriteFileNamesAtBottom(ini, true);
        QFAIL("no error for an unwritable settings file");
    } catch (const FileError& error) {
        QCOMPARE(error.text(),
                 "In " + ini + " kann nicht geschrieben werden: ein Teil des Pfades ist kein Verzeichnis");
    }
    // The failed write must also leave the file that blocks the path as it was.
    QCOMPARE(ReadBytes(dir.filePath("plain")), QByteArray("x"));
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
