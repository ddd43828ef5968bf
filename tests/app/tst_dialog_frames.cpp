// The login and the password dialog under a window manager that puts its own
// buttons on every framed window: the window manager draws no frame around
// them, the login's caption has no button and the password dialog's only a
// close button that acts as Abbruch, and the login is 110 pixels high, frame
// included, active, with the typing going into its field. Runs on Xvfb under
// openbox (run_under_window_manager.sh).

#include "scripted_dialogs.h"

#include "access/ui/security_dialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace zh;

namespace {

// The frame the window manager put around the window: left, right, top, bottom.
QList<int> FrameExtents(const QWidget& window)
{
    QList<int> extents;
    // The manager answers a new window's frame a moment after mapping it.
    const bool answered = QTest::qWaitFor([&] {
        QProcess xprop;
        xprop.start(
            QStringLiteral("xprop"),
            {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_NET_FRAME_EXTENTS")});
        xprop.waitForFinished();
        const QString answer = QString::fromLatin1(xprop.readAllStandardOutput());
        const qsizetype equals = answer.indexOf(u'=');
        if (equals < 0)
            return false;
        extents.clear();
        for (const QString& value : answer.mid(equals + 1).split(u','))
            extents.append(value.trimmed().toInt());
        return true;
    });
    return answered ? extents : QList<int>();
}

QList<QToolButton*> CaptionButtons(const QWidget& dialog)
{
    QList<QToolButton*> shown;
    for (QToolButton* button :
         dialog.findChild<QWidget*>(QStringLiteral("caption"))->findChildren<QToolButton*>())
        if (button->isVisible())
            shown.append(button);
    return shown;
}

void ShowActive(QWidget& window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

}  // namespace

class DialogFramesTest : public QObject {
    Q_OBJECT

private slots:
    void framedWindowGetsTheManagersFrame();
    void loginHasNoCaptionButtonAndTakesTheTyping();
    void passwordDialogClosesOnlyAsAbbruch();
};

// The check below can fail: a framed window does get a caption from this manager.
void DialogFramesTest::framedWindowGetsTheManagersFrame()
{
    QDialog framed;
    framed.resize(200, 80);
    ShowActive(framed);
    QVERIFY(FrameExtents(framed).value(2) > 0);
}

void DialogFramesTest::loginHasNoCaptionButtonAndTakesTheTyping()
{
    ScriptedDialogs dialogs;
    TFSecurity login(dialogs);
    login.MakeLoginShape();
    ShowActive(login);
    QCOMPARE(FrameExtents(login), QList<int>({0, 0, 0, 0}));
    QCOMPARE(CaptionButtons(login).size(), 0);
    QCOMPARE(login.frameGeometry().height(), 110);
    QCOMPARE(QApplication::focusWidget(), login.pwAutor);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("geheim"));
    QCOMPARE(login.pwAutor->text(), QStringLiteral("geheim"));
}

void DialogFramesTest::passwordDialogClosesOnlyAsAbbruch()
{
    ScriptedDialogs dialogs;
    TFSecurity passwords(dialogs);
    ShowActive(passwords);
    QCOMPARE(FrameExtents(passwords), QList<int>({0, 0, 0, 0}));
    const QList<QToolButton*> buttons = CaptionButtons(passwords);
    QCOMPARE(buttons.size(), 1);
    // The fields' frame and buttons keep their places of the design, or more room.
    QVERIFY(passwords.GroupBox1->width() >= 186 && passwords.GroupBox1->height() >= 81);
    QVERIFY(passwords.Button1->width() >= 75 && passwords.Button1->height() >= 25);
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    QCOMPARE(passwords.result(), int(QDialog::Rejected));
    QVERIFY(!passwords.isVisible());
}

QTEST_MAIN(DialogFramesTest)
#include "tst_dialog_frames.moc"
