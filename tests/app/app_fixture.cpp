/*
 * Prepares a program folder in a temporary directory, starts the main window on it and operates
 * that window as a user would. The order of calls matters: writeKeyFile() sets the key sequence
 * that writeDocument() and decryptFile() use, and a login answer is queued before start() runs
 * FormCreate(). The helpers for the tree, the memo and editing need the window that start()
 * creates. Checks inside the helpers record a failure and return from the helper, so the calling
 * test may still go on.
 */
#include "app_fixture.h"

#include "access/key_file.h"
#include "access/ui/security_dialog.h"
#include "crypto/document.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

namespace zh::test {

AppFixture::AppFixture()
{
    QVERIFY2(dir_.isValid(), "no temporary folder");
}

QString AppFixture::folder() const
{
    return dir_.path() + QLatin1Char('/');
}

QString AppFixture::programPath() const
{
    return folder() + QStringLiteral("zettelhort");
}

// The returned sequence is kept for the documents. A second call replaces it, so documents
// encrypted earlier no longer fit decryptFile().
void AppFixture::writeKeyFile()
{
    Tpass pass;
    pass.slot(1) = kReadPassword;
    pass.slot(2) = kAuthorPassword;
    pass.slot(3) = kAdminPassword;
    keySequence = WriteKeyFile(path(QStringLiteral("zettelhort.ovl")), pass, {}, true);
}

void AppFixture::writeCatalogue(const QByteArray& text)
{
    writeFile(QStringLiteral("content.txt"), text);
}

void AppFixture::writeDocument(const QString& name, const QByteArray& plainText)
{
    // The views carry explicit lengths, so a zero byte in the text or the key sequence does not
    // cut them short.
    const std::string bytes =
        EncryptPlainText(std::string_view(plainText.constData(), std::size_t(plainText.size())),
                         std::string_view(keySequence.constData(), std::size_t(keySequence.size())));
    writeFile(name, QByteArray(bytes.data(), qsizetype(bytes.size())));
}

void AppFixture::writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray AppFixture::readFile(const QString& name) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray AppFixture::decryptFile(const QString& name) const
{
    const QByteArray bytes = readFile(name);
    const std::string plain =
        DecryptPlainText(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                         std::string_view(keySequence.constData(), std::size_t(keySequence.size())));
    return QByteArray(plain.data(), qsizetype(plain.size()));
}

// The key file comes first because the documents are encrypted with its sequence. The catalogue's
// fehlt.vl is not written, so the entry Verloren points to a missing document, while karte* has
// two files to match.
void AppFixture::writeStandardSet()
{
    writeKeyFile();
    writeCatalogue();
    writeDocument(QStringLiteral("giro.vl"), "Konto 4711\r\nPIN 1234\r\n");
    writeDocument(QStringLiteral("karte1.vl"), "Karte eins\r\n");
    writeDocument(QStringLiteral("karte2.vl"), "Karte zwei\r\n");
    writeDocument(QStringLiteral("mail.vl"), "mail@example.org\r\n");
}

void AppFixture::scriptLogin(const QByteArray& password)
{
    // The password is captured by value because the answer runs later, when the dialog opens. The
    // cast is unchecked: the dialog that receives this answer must be a TFSecurity.
    dialogs.modalAnswers.push_back([password](QDialog& dialog) {
        auto& login = static_cast<TFSecurity&>(dialog);
        login.pwAutor->setText(QString::fromLatin1(password));
        login.Button1->click();
        return login.result();
    });
}

TFmain& AppFixture::startWithStandardSet(const QByteArray& password)
{
    writeStandardSet();
    scriptLogin(password);
    return start();
}

bool AppFixture::showActive()
{
    window_->show();
    QApplication::setActiveWindow(window_.get());
    return QTest::qWaitForWindowActive(window_.get());
}

void AppFixture::startEditing(const QString& typed)
{
    ControlOf(*window_, "btedit1")->trigger();
    window_->memo()->setFocus();
    window_->memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(window_->memo(), typed);
}

TFmain& AppFixture::start(const QStringList& arguments)
{
    options.programPath = programPath();
    options.arguments = arguments;
    // A test that wants another clock sets options.clock before the start; otherwise the fixture's
    // own is used.
    if (!options.clock)
        options.clock = &clock;
    // A second start builds the new window before the old one is destroyed, and references to the
    // old one then dangle.
    window_ = std::make_unique<TFmain>(dialogs, options, commands);
    started = window_->FormCreate();
    return *window_;
}

// Searches parents before their children and returns the first exact match in column 0, so a
// repeated caption yields the upper node; nullptr if there is none.
QTreeWidgetItem* AppFixture::node(const QString& caption) const
{
    for (QTreeWidgetItemIterator it(window_->tree()); *it; ++it)
        if ((*it)->text(0) == caption)
            return *it;
    return nullptr;
}

void AppFixture::clickNode(const QString& caption)
{
    QTreeWidgetItem* item = node(caption);
    QVERIFY2(item, qPrintable(caption));
    window_->tree()->setCurrentItem(item);
    // Selecting an item from code sends no click, so the handler is called directly.
    window_->TreeClick();
}

void AppFixture::mouseClickNode(const QString& caption, Qt::MouseButton button)
{
    QTreeWidgetItem* item = node(caption);
    QVERIFY2(item, qPrintable(caption));
    QTreeWidget* tree = window_->tree();
    // The rectangle is in the viewport's coordinates, hence the click on the viewport. A node
    // below a collapsed parent has no visible row to hit.
    QTest::mouseClick(tree->viewport(), button, {}, tree->visualItemRect(item).center());
    QCoreApplication::processEvents();  // the click shows the entry once the view has taken it
}

QString AppFixture::memoText() const
{
    return window_->memo()->document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void RightClick(QWidget* widget, QPoint at)
{
    QWidget* top = widget->window();
    QVERIFY(QTest::qWaitForWindowExposed(top));
    // The click goes to the native window, as Qt derives the context menu event there; a test
    // click sent straight to the widget would not produce one.
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, widget->mapTo(top, at));
}

void ChooseFromMenu(QMenu* menu, QAction* item)
{
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QVERIFY(!menu->isVisible());
}

QStringList MessageTexts(const ScriptedDialogs& dialogs)
{
    QStringList texts;
    for (const MessageRequest& message : dialogs.messages)
        texts.append(message.text);
    return texts;
}

}  // namespace zh::test
