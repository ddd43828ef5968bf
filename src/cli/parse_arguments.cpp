/*
 * Turns the argument list into an Arguments value, or throws a UsageError that carries the
 * command, if known, for its usage text. One pass sorts the words into command, action, options
 * and operands. The checks against the usage forms in the command table follow, because options
 * may stand before the command they belong to. Some errors are thrown at once, while the first
 * unknown option or action waits until the pass has ended.
 */
#include "cli/parse_arguments.h"

#include "cli/command_table.h"

#include <algorithm>

namespace zh::cli {

namespace {

// The usage forms that apply: the action's, or while none is given every
// action's options, so that only the missing action is reported.
struct Forms {
    QStringList operands;
    QStringList options;
};

Forms FormsOf(const CommandRow& command, const ActionRow* action)
{
    if (command.actions.empty())
        return {UsageWords(command.operands), UsageWords(command.options)};
    if (action)
        return {UsageWords(action->operands), UsageWords(action->options)};
    Forms all;
    for (const ActionRow& row : command.actions)
        all.options += UsageWords(row.options);
    return all;
}

// "add, rename oder remove"
QString ActionChoice(const CommandRow& command)
{
    QStringList names;
    for (const ActionRow& row : command.actions)
        names.append(QString::fromUtf8(row.name));
    // Needs at least one action, since takeLast must not run on an empty list; both callers test
    // that first. A single action is returned alone.
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" oder ") + last;
}

bool IsCommandOption(const OptionRow* option)
{
    const std::span<const OptionRow> own = CommandOptions();
    // Membership is decided by address, so the pointer must point into the table itself; a copied
    // row would not be recognised.
    return option >= own.data() && option < own.data() + own.size();
}

// The option groups of the usage form: at most one of each, exactly one of
// each that is not in brackets.
void CheckOptionGroups(const CommandRow& command, const QStringList& forms, const QStringList& seen)
{
    for (const QString& word : forms) {
        const QStringList names = NamesOf(word);
        // Counts the names of the group that were given, not how often: the same option twice
        // still counts as one.
        const auto given = std::count_if(names.begin(), names.end(),
                                         [&](const QString& name) { return seen.contains(name); });
        if (IsOptional(word) && given > 1)
            throw UsageError(
                &command,
                QStringLiteral("%1 schließen einander aus.").arg(names.join(QStringLiteral(" und "))));
        if (IsOptional(word) || given == 1)
            continue;
        if (names.size() > 1)
            throw UsageError(&command,
                             QStringLiteral("%1 braucht genau eine der Optionen %2.")
                                 .arg(QString::fromUtf8(command.name), names.join(QStringLiteral(" und "))));
        // Reached only for a required form with a single name that was not given.
        const OptionRow* option = FindOption(names.first());
        throw UsageError(&command,
                         QStringLiteral("Es fehlt %1 %2.")
                             .arg(names.first(), QString::fromUtf8(option ? option->value : "")));
    }
}

void CheckOperands(const CommandRow& command, const QStringList& forms, const QStringList& positional)
{
    // Words without brackets set the minimum, all words the maximum: with one required and one
    // bracketed word, one or two operands pass.
    const auto least =
        std::count_if(forms.begin(), forms.end(), [](const QString& word) { return !IsOptional(word); });
    if (positional.size() < least)
        throw UsageError(&command, QStringLiteral("Es fehlt ein Argument."));
    if (positional.size() > forms.size())
        throw UsageError(
            &command, QStringLiteral("Zu viele Argumente: %1").arg(positional.mid(forms.size()).join(u' ')));
    for (qsizetype i = 0; i < positional.size(); ++i) {
        // The index is valid because more operands than forms were refused above. An empty operand
        // passes where its form has no refusal text.
        const QString refusal = EmptyOperandRefusal(forms[i]);
        if (positional[i].isEmpty() && !refusal.isEmpty())
            throw UsageError(&command, refusal);
    }
}

}  // namespace

Arguments ParseArguments(const QStringList& arguments)
{
    Arguments result;
    const ActionRow* action = nullptr;
    QStringList positional;
    QStringList seen;  // the command options given
    bool optionsEnded = false;
    QString firstError;  // reported once the command is known, with its usage

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone dash is an operand, and so is everything after a double dash, even with a leading
        // dash.
        const bool isOption = !optionsEnded && argument.startsWith(u'-') && argument != u"-";
        if (!isOption) {
            if (!result.command) {
                result.command = FindCommand(argument);
                if (!result.command)
                    throw UsageError(nullptr, QStringLiteral("Unbekannter Befehl: %1").arg(argument));
                continue;
            }
            // For a command with actions, the first word after it must name one. An unknown word
            // is not kept as an operand, so the next word is tried as the action too.
            if (!result.command->actions.empty() && !action && positional.isEmpty()) {
                for (const ActionRow& row : result.command->actions)
                    if (argument == QLatin1String(row.name))
                        action = &row;
                if (!action && firstError.isEmpty())
                    firstError = QStringLiteral("Unbekannte Aktion: %1 (%2)")
                                     .arg(argument, ActionChoice(*result.command));
                continue;
            }
            positional.append(argument);
            continue;
        }
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }
        const qsizetype equals = argument.indexOf(u'=');
        // Splits at the first equals sign only, so a value may contain further ones: x=y stays
        // whole.
        const OptionRow* option = FindOption(equals > 0 ? QStringView(argument).left(equals) : argument);
        // A flag takes no value, so one written with an equals sign is reported as unknown.
        if (!option || (option->flag && equals > 0)) {
            if (firstError.isEmpty())
                firstError = QStringLiteral("Unbekannte Option: %1").arg(argument);
            continue;
        }
        if (option->flag) {
            result.*(option->flag) = true;
        } else {
            QString value;
            if (equals > 0)
                value = argument.mid(equals + 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            // Catches both an option at the end of the line and one with nothing after its equals
            // sign. The command is still null here if the option came before it.
            if (value.isEmpty())
                throw UsageError(
                    result.command,
                    QStringLiteral("Die Option %1 braucht %2.")
                        .arg(QString::fromUtf8(option->name), QString::fromUtf8(option->missing)));
            // When the option is repeated, the last value replaces the earlier one.
            result.*(option->text) = value;
        }
        // Common options are not recorded, so the test against the command's allowed options below
        // never refuses them.
        if (IsCommandOption(option))
            seen.append(QString::fromUtf8(option->name));
    }

    // Stands before the help test, so an unknown option is refused even when help is asked for.
    if (!firstError.isEmpty())
        throw UsageError(result.command, firstError);
    if (result.help || result.version)
        return result;  // help and version win over everything else on the line
    // Past this point the command is set, which Run relies on when it dereferences it; only the
    // return for help or version can leave it null.
    if (!result.command)
        throw UsageError(nullptr, QStringLiteral("Es fehlt der Befehl."));

    const CommandRow& command = *result.command;
    const Forms forms = FormsOf(command, action);
    QStringList allowed;
    for (const QString& word : forms.options)
        allowed += NamesOf(word);
    for (const QString& option : seen)
        if (!allowed.contains(option))
            throw UsageError(
                &command,
                QStringLiteral("%1 kennt die Option %2 nicht.").arg(QString::fromUtf8(command.name), option));
    // Must come before the group check: without an action the forms hold the options of all
    // actions, and the required ones of each would be demanded.
    if (!command.actions.empty() && !action)
        throw UsageError(&command, QStringLiteral("Es fehlt die Aktion: %1.").arg(ActionChoice(command)));
    CheckOptionGroups(command, forms.options, seen);
    CheckOperands(command, forms.operands, positional);

    result.action = action ? action->action : CatalogueAction::None;
    result.operands = positional;
    return result;
}

}  // namespace zh::cli
