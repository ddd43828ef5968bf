/*
 * Answers dialogs from queues filled beforehand and records messages and text prompts, so nothing
 * waits for a user. Each call uses up the front answer of its queue; an empty queue gives 0, no
 * text, an empty path or Rejected.
 */
#include "app/scripted_dialogs.h"

#include <QDialog>

namespace zh {

namespace {

template <typename T>
std::optional<T> Take(std::deque<T>& answers) {
    if (answers.empty())
        return std::nullopt;
    T answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

}  // namespace

int ScriptedDialogs::showMessage(const MessageRequest& request) {
    messages.append(request);
    return Take(messageAnswers).value_or(0);
}

std::optional<QString> ScriptedDialogs::askText(const QString& caption, const QString& prompt,
                                                const QString& text) {
    inputs.append({caption, prompt, text});
    auto answer = Take(textAnswers);
    // Either the queue was empty or the scripted answer itself is empty; both count as cancelled.
    if (!answer || !*answer)
        return std::nullopt;
    return (*answer)->left(kMaxInputLength);
}

QString ScriptedDialogs::chooseOpenFile(const QString&, const QString&, const QString&) {
    return Take(fileAnswers).value_or(QString());
}

QString ScriptedDialogs::chooseFolder(const QString&, const QString&) {
    return Take(folderAnswers).value_or(QString());
}

int ScriptedDialogs::runModal(QDialog& dialog) {
    ++modalCount;
    // Taken off before it runs, so a dialog opened inside gets the next one.
    auto play = Take(modalAnswers);
    if (!play)
        return QDialog::Rejected;
    return (*play)(dialog);
}

}  // namespace zh
