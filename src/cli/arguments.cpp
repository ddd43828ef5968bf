#include "cli/arguments.h"

#include <array>
#include <tuple>
#include <utility>

namespace zh::cli {

namespace {

constexpr std::array<std::pair<const char*, CliCommand>, 11> kCommands{{
    {"init", CliCommand::Init},
    {"tree", CliCommand::Tree},
    {"show", CliCommand::Show},
    {"import", CliCommand::Import},
    {"passwd", CliCommand::Passwd},
    {"protect", CliCommand::Protect},
    {"unprotect", CliCommand::Unprotect},
    {"search", CliCommand::Search},
    {"backups", CliCommand::Backups},
    {"restore", CliCommand::Restore},
    {"rekey", CliCommand::Rekey},
}};

struct OperandCount {
    int least;
    int most;
};

OperandCount OperandsOf(CliCommand command)
{
    switch (command) {
    case CliCommand::Show: return {1, 1};
    case CliCommand::Search: return {1, 1};
    case CliCommand::Import: return {1, 2};
    case CliCommand::Backups: return {0, 1};
    case CliCommand::Restore: return {1, 1};
    default: return {0, 0};
    }
}

bool TakesYes(CliCommand command)
{
    return command == CliCommand::Unprotect || command == CliCommand::Rekey;
}

bool TakesRaw(CliCommand command)
{
    return command == CliCommand::Show || command == CliCommand::Import;
}

// "--name VALUE" or "--name=VALUE"; returns false when argument is not this option.
bool TakeValueOption(const QString& name, const QStringList& arguments, qsizetype& i, QString& value,
                     CliCommand command)
{
    const QString& argument = arguments[i];
    if (argument == name) {
        if (i + 1 >= arguments.size())
            throw UsageError(command, QStringLiteral("Die Option %1 braucht einen Ordner.").arg(name));
        value = arguments[++i];
    } else if (argument.startsWith(name + u'=')) {
        value = argument.mid(name.size() + 1);
    } else {
        return false;
    }
    if (value.isEmpty())
        throw UsageError(command, QStringLiteral("Die Option %1 braucht einen Ordner.").arg(name));
    return true;
}

}  // namespace

QString CommandName(CliCommand command)
{
    for (const auto& [name, value] : kCommands)
        if (value == command)
            return QString::fromLatin1(name);
    return {};
}

Arguments ParseArguments(const QStringList& arguments)
{
    Arguments result;
    QStringList positional;
    bool optionsEnded = false;
    bool sawRaw = false;
    bool sawDelete = false;
    bool sawProtected = false;
    bool sawYes = false;
    QString firstError;  // reported once the command is known, with its usage

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool isOption = !optionsEnded && argument.startsWith(u'-') && argument != u"-";
        if (!isOption) {
            if (result.command == CliCommand::None && positional.isEmpty()) {
                for (const auto& [name, value] : kCommands)
                    if (argument == QLatin1String(name))
                        result.command = value;
                if (result.command == CliCommand::None)
                    throw UsageError(CliCommand::None,
                                     QStringLiteral("Unbekannter Befehl: %1").arg(argument));
                continue;
            }
            positional.append(argument);
            continue;
        }
        if (argument == u"--")
            optionsEnded = true;
        else if (argument == u"--help" || argument == u"-h")
            result.help = true;
        else if (argument == u"--version")
            result.version = true;
        else if (argument == u"--password-stdin")
            result.passwordStdin = true;
        else if (argument == u"--raw")
            sawRaw = true;
        else if (argument == u"--delete")
            sawDelete = true;
        else if (argument == u"--protected")
            sawProtected = true;
        else if (argument == u"--yes")
            sawYes = true;
        else if (!TakeValueOption(QStringLiteral("--program-dir"), arguments, i, result.programDir,
                                  result.command) &&
                 !TakeValueOption(QStringLiteral("--data-dir"), arguments, i, result.dataDir,
                                  result.command) &&
                 firstError.isEmpty())
            firstError = QStringLiteral("Unbekannte Option: %1").arg(argument);
    }

    if (!firstError.isEmpty())
        throw UsageError(result.command, firstError);

    if (result.help || result.version)
        return result;  // help and version win over everything else on the line
    if (result.command == CliCommand::None)
        throw UsageError(CliCommand::None, QStringLiteral("Es fehlt der Befehl."));
    if (sawRaw && !TakesRaw(result.command))
        throw UsageError(result.command,
                         QStringLiteral("%1 kennt die Option --raw nicht.").arg(CommandName(result.command)));
    if (sawYes && !TakesYes(result.command))
        throw UsageError(result.command,
                         QStringLiteral("%1 kennt die Option --yes nicht.").arg(CommandName(result.command)));
    const std::array<std::tuple<bool, CliCommand, const char*>, 2> onlyFor{{
        {sawDelete, CliCommand::Import, "--delete"},
        {sawProtected, CliCommand::Init, "--protected"},
    }};
    for (const auto& [seen, owner, option] : onlyFor) {
        if (seen && result.command != owner)
            throw UsageError(result.command,
                             QStringLiteral("%1 kennt die Option %2 nicht.")
                                 .arg(CommandName(result.command), QLatin1String(option)));
    }
    const OperandCount count = OperandsOf(result.command);
    if (positional.size() < count.least)
        throw UsageError(result.command, QStringLiteral("Es fehlt ein Argument."));
    if (positional.size() > count.most)
        throw UsageError(result.command,
                         QStringLiteral("Zu viele Argumente: %1").arg(positional.mid(count.most).join(u' ')));
    if (result.command == CliCommand::Search && positional.at(0).isEmpty())
        throw UsageError(result.command, QStringLiteral("Der Suchtext ist leer."));

    result.raw = sawRaw;
    result.deleteSource = sawDelete;
    result.protectedFormat = sawProtected;
    result.yes = sawYes;
    result.operands = positional;
    return result;
}

}  // namespace zh::cli
