// The real message box: which button Return chooses, and what Esc and the
// close box do, as a user meets them.

#include "ui/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace zh;

namespace {

enum class Gesture {
    Escape,
    CloseBox,
    Return
};

// Runs `request` in a real box and plays `gestures` on it; when the box is
// still open after them, clicks its last button. Returns the answer and
// whether the box was still open after the gestures.
std::pair<int, bool> Play(const MessageRequest& request, const QList<Gesture>& gestures)
{
    bool stayed = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (const Gesture gesture : gestures) {
            if (gesture == Gesture::Escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else if (gesture == Gesture::Return)
                QTest::keyClick(box, Qt::Key_Return);
            else
                box->close();
            QCoreApplication::processEvents();
        }
        stayed = box->isVisible() && QApplication::activeModalWidget() == box;
        if (stayed)
            box->buttons().constLast()->click();
    });
    QtDialogs dialogs;
    const int answer = dialogs.showMessage(request);
    return {answer, stayed};
}

MessageRequest Question(bool escapable, int defaultButton = 0)
{
    MessageRequest request{QStringLiteral("Bestätigung"),
                           QStringLiteral("Frage?"),
                           MessageIcon::Question,
                           {QStringLiteral("&Ja"), QStringLiteral("&Nein")}};
    request.escapable = escapable;
    request.defaultButton = defaultButton;
    return request;
}

}  // namespace

Q_DECLARE_METATYPE(Gesture)

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void escapeAndCloseBox_data();
    void escapeAndCloseBox();
    void returnChoosesTheDefault();
    void saveQuestionStaysUntilAnswered();
};

void MessageBoxTest::escapeAndCloseBox_data()
{
    QTest::addColumn<bool>("escapable");
    QTest::addColumn<Gesture>("gesture");
    QTest::newRow("Esc answers the last button") << true << Gesture::Escape;
    QTest::newRow("close box answers the last button") << true << Gesture::CloseBox;
    QTest::newRow("Esc does nothing") << false << Gesture::Escape;
    QTest::newRow("close box does nothing") << false << Gesture::CloseBox;
}

void MessageBoxTest::escapeAndCloseBox()
{
    QFETCH(bool, escapable);
    QFETCH(Gesture, gesture);
    const auto [answer, stayed] = Play(Question(escapable), {gesture});
    QCOMPARE(answer, 1);
    QCOMPARE(stayed, !escapable);
}

void MessageBoxTest::returnChoosesTheDefault()
{
    for (const int defaultButton : {0, 1}) {
        const auto [answer, stayed] = Play(Question(true, defaultButton), {Gesture::Return});
        QVERIFY(!stayed);
        QCOMPARE(answer, defaultButton);
    }
}

void MessageBoxTest::saveQuestionStaysUntilAnswered()
{
    // Esc, then the close box, then "Nein" (the last button) by a click.
    bool stayed = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Sollen die Änderungen gespeichert werden?"));
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        QCoreApplication::processEvents();
        stayed = box->isVisible();
        box->buttons().constLast()->click();
    });
    QtDialogs dialogs;
    QVERIFY(!AskToSaveChanges(dialogs));
    QVERIFY(stayed);
}

QTEST_MAIN(MessageBoxTest)
#include "tst_message_box.moc"
