/*
 * Records each request, then answers it from the front of the matching queue, so a test fills the
 * queues before the dialogs are asked for.
 */
#include "scripted_dialogs.h"

#include <QDialog>

namespace zh {

namespace {

template <typename T>
T Take(std::deque<T>& answers, T unscripted)
{
    if (answers.empty())
        return unscripted;
    // Moved out first, because pop_front destroys the element.
    T answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

}  // namespace

int ScriptedDialogs::showMessage(const MessageRequest& request)
{
    messages.append(request);
    // An empty function means no play was scripted; a play that runs leaves messageAnswers
    // untouched.
    if (const auto play = Take(messagePlays, std::function<int(const MessageRequest&)>()))
        return play(request);
    return Take(messageAnswers, 0);
}

std::optional<QString> ScriptedDialogs::askText(const QString& caption, const QString& prompt,
                                                const QString& text)
{
    inputs.append({caption, prompt, text});
    // A scripted nullopt is used up like any answer, while an empty queue has nothing to pop.
    if (textAnswers.empty() || !textAnswers.front()) {
        if (!textAnswers.empty())
            textAnswers.pop_front();
        return std::nullopt;  // Cancel
    }
    // Longer scripted text reaches the caller cut to kMaxInputLength.
    const QString answer = textAnswers.front()->left(kMaxInputLength);
    textAnswers.pop_front();
    return answer;
}

QString ScriptedDialogs::chooseOpenFile(const OpenFileRequest& request)
{
    fileRequests.append(request);
    return Take(fileAnswers, QString());
}

QString ScriptedDialogs::chooseFolder(const QString& title, const QString& root)
{
    folderRequests.append({title, root});
    return Take(folderAnswers, QString());
}

int ScriptedDialogs::runModal(QDialog& dialog)
{
    ++modalCount;
    const auto play = Take(modalAnswers, std::function<int(QDialog&)>());
    return play ? play(dialog) : int(QDialog::Rejected);
}

}  // namespace zh
