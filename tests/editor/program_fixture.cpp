/*
 * Starts the main window on the fixture's program folder and drives it by caption. The constructor
 * runs the start-up at once, so its result is ready in started() and the window can be clicked and
 * read.
 */
#include "program_fixture.h"

#include "app/program_commands.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace zh::test {

Program::Program(AppFixture& f, const QByteArray& password)
{
    // Must come before FormCreate(), which runs the login.
    if (!password.isEmpty())
        f.scriptLogin(password);
    StartOptions options;
    options.programPath = f.programPath();
    window_ = std::make_unique<TFmain>(f.dialogs, options, ProgramCommands());
    started_ = window_->FormCreate();
}

void Program::click(const QString& caption)
{
    for (QTreeWidgetItemIterator it(window_->tree()); *it; ++it) {
        if ((*it)->text(0) == caption) {
            window_->tree()->setCurrentItem(*it);
            window_->TreeClick();
            return;
        }
    }
    QFAIL(qPrintable("no node " + caption));
}

QStringList Program::headings() const
{
    QStringList captions;
    for (int i = 0; i < window_->tree()->topLevelItemCount(); ++i)
        captions << window_->tree()->topLevelItem(i)->text(0);
    return captions;
}

QString Program::memoText() const
{
    // Raw text separates paragraphs with U+2029, turned into newlines for comparing.
    return window_->memo()->document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

}  // namespace zh::test
