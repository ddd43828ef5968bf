/*
 * Works out what can stand at the cursor by replaying the words before it. CompletionCandidates
 * has ReadLine reduce them to a Line: command, action, number of operands given, and whether an
 * option still awaits its value. From that it picks one source: a marker the shell script expands
 * itself, option names, command or action names, or file names from the data folder. Names are
 * filtered by what is typed of the current word; markers are returned unfiltered.
 */
#include "cli/completion.h"

#include "cli/command_table.h"
#include "cli/login.h"

#include <QDir>

#include <algorithm>

namespace zh::cli {

namespace {

// What the words before the current one say.
struct Line {
    Arguments arguments;  // the folders, for the data folder's documents
    const CommandRow* command = nullptr;
    const ActionRow* action = nullptr;
    qsizetype operands = 0;              // operands given before the current word
    const OptionRow* valueOf = nullptr;  // the current word is this option's value
};

// Reads words[0] to words[current - 1] only, so `current` must not exceed words.size(). A lone "-"
// counts as a command or operand, not as an option.
Line ReadLine(const QStringList& words, qsizetype current)
{
    Line line;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < current; ++i) {
        const QString& word = words[i];
        if (!optionsEnded && word == u"--") {
            optionsEnded = true;
        } else if (!optionsEnded && word.startsWith(u'-') && word != u"-") {
            const qsizetype equals = word.indexOf(u'=');
            const OptionRow* option = FindOption(equals > 0 ? QStringView(word).left(equals) : word);
            // A switch takes no value, so the word after it is read on its own.
            if (!option || !option->text)
                continue;
            QString value = equals > 0 ? word.mid(equals + 1) : (i + 1 < current ? words[i + 1] : QString());
            // Without "=", the value is the next word, and ++i consumes it so that it is not
            // counted as an operand. With "--data-dir" as words[0] and current 1, i reaches 1 and
            // the option goes into valueOf.
            if (equals < 0 && ++i >= current)
                line.valueOf = option;
            line.arguments.*(option->text) = value;
        } else if (!line.command) {
            line.command = FindCommand(word);
            if (!line.command)
                return {};  // an unknown command: nothing to offer
        } else if (!line.command->actions.empty() && !line.action) {
            for (const ActionRow& action : line.command->actions)
                if (word == QLatin1String(action.name))
                    line.action = &action;
            if (!line.action)
                return {};
        } else {
            ++line.operands;
        }
    }
    return line;
}

QStringList Matching(const QStringList& candidates, const QString& prefix)
{
    QStringList matching;
    for (const QString& candidate : candidates)
        if (candidate.startsWith(prefix))
            matching.append(candidate);
    return matching;
}

QStringList OptionNames(const Line& line)
{
    QStringList names;
    for (const OptionRow& option : CommonOptions())
        if (option.help)
            names.append(QString::fromUtf8(option.name));
    if (!line.command)
        return names;
    const char* forms = line.action ? line.action->options : line.command->options;
    // "[--raw] [--digest|--digest-only]" gives three names. Until the action is typed, the options
    // of all the command's actions are offered.
    if (line.command->actions.empty() || line.action) {
        for (const QString& word : UsageWords(forms))
            names += NamesOf(word);
    } else {
        for (const OptionRow* option : OptionsOf(*line.command))
            names.append(QString::fromUtf8(option->name));
    }
    return names;
}

QStringList DataFolderFiles(const Line& line, OperandKind kind)
{
    const Session session = StartSession(line.arguments);
    // An empty pattern list makes entryList return files of any name.
    const QStringList patterns =
        kind == OperandKind::Document ? QStringList{QStringLiteral("*.vl")} : QStringList();
    return QDir(session.DataDir).entryList(patterns, QDir::Files, QDir::Name);
}

}  // namespace

QStringList CompletionCandidates(const QStringList& words, qsizetype current)
{
    // At words.size() the current word is empty, and an empty prefix matches every candidate.
    current = std::clamp<qsizetype>(current, 0, words.size());
    const QString word = current < words.size() ? words[current] : QString();
    const Line line = ReadLine(words, current);
    if (line.valueOf) {
        const bool folder = QLatin1String(line.valueOf->value) == QLatin1String("ORDNER");
        return folder ? QStringList{QString::fromLatin1(kCompleteFolders)} : QStringList();
    }
    if (word.startsWith(u'-'))
        return Matching(OptionNames(line), word);
    if (!line.command) {
        QStringList names;
        for (const CommandRow& command : CommandTable())
            names.append(QString::fromUtf8(command.name));
        return Matching(names, word);
    }
    if (!line.command->actions.empty() && !line.action) {
        QStringList names;
        for (const ActionRow& action : line.command->actions)
            names.append(QString::fromUtf8(action.name));
        return Matching(names, word);
    }
    const QStringList operands = UsageWords(line.action ? line.action->operands : line.command->operands);
    // With "HEADING [NAME]", one operand given makes NAME the next; after two, nothing is left to
    // complete.
    if (line.operands >= operands.size())
        return {};
    switch (const OperandKind kind = KindOfOperand(operands[line.operands])) {
    case OperandKind::File: return {QString::fromLatin1(kCompleteFiles)};
    case OperandKind::Document:
    case OperandKind::DataFile: return Matching(DataFolderFiles(line, kind), word);
    case OperandKind::Text: break;
    }
    return {};
}

}  // namespace zh::cli
