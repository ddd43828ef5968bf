// Qt's own texts in German: standard buttons, shortcut names in the menus and
// the folder chooser; without the translation file Qt stays English, silently.

#include "ui/dialogs.h"

#include "platform/qt_translation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zh;

namespace {

// A global, because a Qt message handler is a plain function pointer and cannot capture a local
// list.
QStringList g_messages;

void Record(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages.append(message);
}

// Builds a new box on each call, so the text is looked up with the translators installed at that
// moment.
QString CancelText()
{
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

// NativeText takes the modifier and key names from the translators; PortableText would give
// "Ctrl+O" in every language.
QString OpenShortcutText()
{
    return QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText);
}

}  // namespace

class QtGermanTest : public QObject {
    Q_OBJECT

private slots:
    // In this order: the missing file first, since a translator stays installed.
    void missingFileLeavesEnglishSilently();
    void standardTextsInGerman();
    void folderChooserIsQtsOwnInGerman();
};

void QtGermanTest::missingFileLeavesEnglishSilently()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    g_messages.clear();
    // Record is in place only during the call and is taken out before the first check, so a
    // failing check cannot leave it installed to swallow the test's own output.
    const QtMessageHandler previous = qInstallMessageHandler(Record);
    const bool installed = InstallQtGerman(*qApp, empty.path());
    qInstallMessageHandler(previous);
    QVERIFY(!installed);
    QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join(u'\n')));
    QCOMPARE(CancelText(), QStringLiteral("Cancel"));
    QCOMPARE(OpenShortcutText(), QStringLiteral("Ctrl+O"));
}

void QtGermanTest::standardTextsInGerman()
{
    QVERIFY2(InstallQtGerman(*qApp), "qtbase_de.qm missing: install qt6-translations-l10n");
    QCOMPARE(CancelText(), QStringLiteral("Abbrechen"));
    QCOMPARE(OpenShortcutText(), QStringLiteral("Strg+O"));
    QCOMPARE(QKeySequence(Qt::ALT | Qt::Key_Backspace).toString(QKeySequence::NativeText),
             QStringLiteral("Alt+Rücktaste"));
}

void QtGermanTest::folderChooserIsQtsOwnInGerman()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QStringList labels;
    bool qtsOwn = false;
    bool found = false;
    // chooseFolder blocks in its own event loop, so the timer is set beforehand and fires inside
    // that loop. The lambda only collects into the locals; the checks follow once the call has
    // returned, since a failing QVERIFY in here would leave just the lambda.
    QTimer::singleShot(0, this, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        found = true;
        qtsOwn = chooser->testOption(QFileDialog::DontUseNativeDialog);
        for (const QLabel* label : chooser->findChildren<QLabel*>())
            labels.append(label->text());
        for (const QPushButton* button : chooser->findChildren<QPushButton*>())
            labels.append(button->text());
        // Cancelling ends the modal loop, and chooseFolder then answers with an empty string.
        chooser->reject();
    });
    QtDialogs dialogs;
    QCOMPARE(dialogs.chooseFolder(QStringLiteral("Verzeichnis wählen"), root.path()), QString());
    QVERIFY(found);
    QVERIFY(qtsOwn);
    QVERIFY2(labels.contains(QStringLiteral("Suchen in:")), qPrintable(labels.join(u'|')));
    QVERIFY2(labels.contains(QStringLiteral("Abbrechen")), qPrintable(labels.join(u'|')));
}

QTEST_MAIN(QtGermanTest)
#include "tst_qt_german.moc"
