#pragma once
// Dialogs for tests: records every request and answers from a script.
// Unscripted questions take the first button (the default), inputs and
// choosers are cancelled, modal dialogs are rejected.

#include "ui/dialogs.h"

#include <QList>

#include <deque>
#include <functional>

namespace zh {

class ScriptedDialogs : public Dialogs {
public:
    struct Input {
        QString caption, prompt, text;
    };
    struct FolderRequest {
        QString title, root;
    };

    // Answers, used up in order.
    std::deque<int> messageAnswers;                  // button index
    // Played before any scripted answer: e.g. a real box with something done while it is open.
    std::deque<std::function<int(const MessageRequest&)>> messagePlays;
    std::deque<std::optional<QString>> textAnswers;  // nullopt = Cancel
    std::deque<QString> fileAnswers;
    std::deque<QString> folderAnswers;
    std::deque<std::function<int(QDialog&)>> modalAnswers;  // play the dialog, return its result

    // What was asked.
    QList<MessageRequest> messages;
    QList<Input> inputs;
    QList<OpenFileRequest> fileRequests;
    QList<FolderRequest> folderRequests;
    int modalCount = 0;
    int endCount = 0;

    int showMessage(const MessageRequest& request) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt,
                                   const QString& text) override;
    QString chooseOpenFile(const OpenFileRequest& request) override;
    QString chooseFolder(const QString& title, const QString& root) override;
    int runModal(QDialog& dialog) override;
    void endProgram() override { ++endCount; }

    bool ended() const { return endCount > 0; }
};

}  // namespace zh
