/*
 * Turns the command line into an Arguments record or throws UsageError. One pass over the words
 * sorts them into command, action, operands and options; flags are only noted there, because an
 * option may stand before the command it belongs to. After the pass the checks run in a fixed
 * order: unknown words, help and version, options the command does not take, required options,
 * then the number of operands. The small tables and helpers at the top hold what each command
 * accepts.
 */
#include "cli/arguments.h"

#include <array>
#include <tuple>
#include <utility>

namespace zh::cli {

namespace {

// Read in both directions: the parser looks up the word, CommandName the value. The size is
// written by hand and has to grow with a new command; a size larger than the list would leave
// pairs with a null name.
constexpr std::array<std::pair<const char*, CliCommand>, 16> kCommands{{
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
    {"write", CliCommand::Write},
    {"entry", CliCommand::Entry},
    {"heading", CliCommand::Heading},
    {"resolve", CliCommand::Resolve},
    {"rekey", CliCommand::Rekey},
    {"generate", CliCommand::Generate},
}};

// Looked up only for the word that follows entry or heading; for other commands such a word is an
// ordinary operand.
constexpr std::array<std::pair<const char*, CatalogueAction>, 3> kActions{{
    {"add", CatalogueAction::Add},
    {"rename", CatalogueAction::Rename},
    {"remove", CatalogueAction::Remove},
}};

bool HasActions(CliCommand command)
{
    return command == CliCommand::Entry || command == CliCommand::Heading;
}

// Both bounds are inclusive: {1, 2} accepts one or two operands.
struct OperandCount {
    int least;
    int most;
};

// Without the action of entry and heading.
OperandCount OperandsOf(CliCommand command, CatalogueAction action)
{
    // With no action the switch breaks and the command ends up at the default below, {0, 0}.
    // ParseArguments refuses a missing action before it asks for the count.
    if (command == CliCommand::Entry) {
        switch (action) {
        case CatalogueAction::Add: return {3, 3};     // HEADING CAPTION DOCUMENT
        case CatalogueAction::Rename: return {3, 3};  // HEADING NUMBER NEW
        case CatalogueAction::Remove: return {2, 2};  // HEADING NUMBER
        case CatalogueAction::None: break;
        }
    }
    if (command == CliCommand::Heading) {
        switch (action) {
        case CatalogueAction::Add: return {1, 1};     // CAPTION
        case CatalogueAction::Rename: return {2, 2};  // HEADING NEW
        case CatalogueAction::Remove: return {1, 1};  // HEADING
        case CatalogueAction::None: break;
        }
    }
    // Commands not listed take no operands, so "tree x" is refused for the surplus x. A new
    // command with operands needs a line here.
    switch (command) {
    case CliCommand::Write: return {2, 2};
    case CliCommand::Resolve: return {1, 1};
    case CliCommand::Show: return {1, 1};
    case CliCommand::Search: return {1, 1};
    case CliCommand::Import: return {1, 2};
    case CliCommand::Backups: return {0, 1};
    case CliCommand::Restore: return {1, 1};
    default: return {0, 0};
    }
}

// Heading is absent because only its remove action takes --yes; the caller adds that case, since
// the action is not known here.
bool TakesYes(CliCommand command)
{
    return command == CliCommand::Unprotect || command == CliCommand::Rekey;
}

bool TakesRaw(CliCommand command)
{
    return command == CliCommand::Show || command == CliCommand::Import || command == CliCommand::Write;
}

// "--name VALUE" or "--name=VALUE"; returns false when argument is not this option.
// `what` names the value in the refusal of a missing one: "einen Ordner".
bool TakeValueOption(const QString& name, const QStringList& arguments, qsizetype& i, QString& value,
                     CliCommand command, const char* what = "einen Ordner")
{
    const QString missing = QStringLiteral("Die Option %1 braucht %2.").arg(name, QString::fromUtf8(what));
    const QString& argument = arguments[i];
    // The index is the caller's loop variable, so moving it on keeps the value from being read
    // again as a word of its own. The next word is taken whatever it looks like: "--data-dir
    // --raw" makes "--raw" the value.
    if (argument == name) {
        if (i + 1 >= arguments.size())
            throw UsageError(command, missing);
        value = arguments[++i];
    } else if (argument.startsWith(name + u'=')) {
        // For "--count=5" the name has 7 characters, so the value starts at index 8 and is "5".
        value = argument.mid(name.size() + 1);
    } else {
        return false;
    }
    // Refusing an empty value in both spellings lets the caller read a non-empty string as "this
    // option was given".
    if (value.isEmpty())
        throw UsageError(command, missing);
    return true;
}

}  // namespace

// Gives an empty string for None, which has no row in the table.
QString CommandName(CliCommand command)
{
    for (const auto& [name, value] : kCommands)
        if (value == command)
            return QString::fromLatin1(name);
    return {};
}

// Expects the words without the program's name, because the first word that is not an option is
// taken as the command.
Arguments ParseArguments(const QStringList& arguments)
{
    Arguments result;
    QStringList positional;
    bool optionsEnded = false;
    // These flags stay local until the command is known and the checks have passed. Options that
    // every command accepts, such as --password-stdin and --data-dir, go straight into the result.
    bool sawRaw = false;
    bool sawDelete = false;
    bool sawProtected = false;
    bool sawYes = false;
    bool sawNumbers = false;
    bool sawKeepCopy = false;
    bool sawKeepOriginal = false;
    bool sawDigest = false;
    bool sawDigestOnly = false;
    bool sawNoLookalikes = false;
    QString firstError;  // reported once the command is known, with its usage

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" counts as an operand, and after "--" every word does, so operands that begin
        // with a dash can be passed.
        const bool isOption = !optionsEnded && argument.startsWith(u'-') && argument != u"-";
        if (!isOption) {
            if (result.command == CliCommand::None && positional.isEmpty()) {
                // The comparison is exact, including case. An unknown command throws at once, even
                // when --help follows it.
                for (const auto& [name, value] : kCommands)
                    if (argument == QLatin1String(name))
                        result.command = value;
                if (result.command == CliCommand::None)
                    throw UsageError(CliCommand::None,
                                     QStringLiteral("Unbekannter Befehl: %1").arg(argument));
                continue;
            }
            if (HasActions(result.command) && result.action == CatalogueAction::None &&
                positional.isEmpty()) {
                // An unknown word leaves the action at None, so the next word is tried as the
                // action too. In "entry foo add" the action becomes add, but the error about foo
                // is kept and reported after the loop.
                for (const auto& [name, value] : kActions)
                    if (argument == QLatin1String(name))
                        result.action = value;
                if (result.action == CatalogueAction::None && firstError.isEmpty())
                    firstError =
                        QStringLiteral("Unbekannte Aktion: %1 (add, rename oder remove)").arg(argument);
                continue;
            }
            positional.append(argument);
            continue;
        }
        // The value options at the end form a chain: each call returns false when the word is not
        // its option, and the first match stops the chain. Only a word that none of them takes
        // becomes the unknown option, and only the first such error is kept. A value option
        // without its value throws from inside the chain, with the command as far as it is known
        // by then.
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
        else if (argument == u"--keep-copy")
            sawKeepCopy = true;
        else if (argument == u"--keep-original")
            sawKeepOriginal = true;
        else if (argument == u"--numbers")
            sawNumbers = true;
        else if (argument == u"--digest")
            sawDigest = true;
        else if (argument == u"--digest-only")
            sawDigestOnly = true;
        else if (argument == u"--no-lookalikes")
            sawNoLookalikes = true;
        else if (!TakeValueOption(QStringLiteral("--program-dir"), arguments, i, result.programDir,
                                  result.command) &&
                 !TakeValueOption(QStringLiteral("--data-dir"), arguments, i, result.dataDir,
                                  result.command) &&
                 !TakeValueOption(QStringLiteral("--expect-digest"), arguments, i, result.expectDigest,
                                  result.command, "einen SHA-1-Wert") &&
                 !TakeValueOption(QStringLiteral("--caption"), arguments, i, result.expectedCaption,
                                  result.command, "die bisherige Beschreibung") &&
                 !TakeValueOption(QStringLiteral("--length"), arguments, i, result.length, result.command,
                                  "eine Zahl") &&
                 !TakeValueOption(QStringLiteral("--words"), arguments, i, result.words, result.command,
                                  "eine Zahl") &&
                 !TakeValueOption(QStringLiteral("--count"), arguments, i, result.count, result.command,
                                  "eine Zahl") &&
                 firstError.isEmpty())
            firstError = QStringLiteral("Unbekannte Option: %1").arg(argument);
    }

    // Comes before help and version, so "show --help --foo" is refused for --foo.
    if (!firstError.isEmpty())
        throw UsageError(result.command, firstError);

    // Leaves before the noted flags and the operands are copied, so the result then lacks them.
    if (result.help || result.version)
        return result;  // help and version win over everything else on the line
    if (result.command == CliCommand::None)
        throw UsageError(CliCommand::None, QStringLiteral("Es fehlt der Befehl."));
    if (sawRaw && !TakesRaw(result.command))
        throw UsageError(result.command,
                         QStringLiteral("%1 kennt die Option --raw nicht.").arg(CommandName(result.command)));
    // Also true for entry without an action. The check for a missing action therefore has to come
    // before the one for --caption, or the user would be told about the wrong omission.
    const bool entryCheck = result.command == CliCommand::Entry && result.action != CatalogueAction::Add;
    const bool removesHeading =
        result.command == CliCommand::Heading && result.action == CatalogueAction::Remove;
    // Each row holds whether the option was given, whether it may be given here, and its name for
    // the message. A new option limited to some commands needs a row, and the array's size has to
    // follow.
    const std::array<std::tuple<bool, bool, const char*>, 14> onlyFor{{
        {sawKeepCopy, result.command == CliCommand::Resolve, "--keep-copy"},
        {sawKeepOriginal, result.command == CliCommand::Resolve, "--keep-original"},
        {sawNumbers, result.command == CliCommand::Tree, "--numbers"},
        {sawDelete, result.command == CliCommand::Import, "--delete"},
        {sawProtected, result.command == CliCommand::Init, "--protected"},
        {sawYes, TakesYes(result.command) || removesHeading, "--yes"},
        {sawDigest, result.command == CliCommand::Show, "--digest"},
        {sawDigestOnly, result.command == CliCommand::Show, "--digest-only"},
        {!result.expectDigest.isEmpty(), result.command == CliCommand::Write, "--expect-digest"},
        {!result.expectedCaption.isEmpty(), entryCheck, "--caption"},
        {!result.length.isEmpty(), result.command == CliCommand::Generate, "--length"},
        {!result.words.isEmpty(), result.command == CliCommand::Generate, "--words"},
        {!result.count.isEmpty(), result.command == CliCommand::Generate, "--count"},
        {sawNoLookalikes, result.command == CliCommand::Generate, "--no-lookalikes"},
    }};
    // The first row that fails is reported: "tree --delete" has seen true and allowed false.
    for (const auto& [seen, allowed, option] : onlyFor) {
        if (seen && !allowed)
            throw UsageError(result.command,
                             QStringLiteral("%1 kennt die Option %2 nicht.")
                                 .arg(CommandName(result.command), QLatin1String(option)));
    }
    if (sawDigest && sawDigestOnly)
        throw UsageError(result.command,
                         QStringLiteral("--digest und --digest-only schließen einander aus."));
    // Equal flags cover both wrong cases at once: neither option given, or both.
    if (result.command == CliCommand::Resolve && sawKeepCopy == sawKeepOriginal)
        throw UsageError(result.command,
                         QStringLiteral("resolve braucht genau eine der Optionen --keep-copy und "
                                        "--keep-original."));
    if (HasActions(result.command) && result.action == CatalogueAction::None)
        throw UsageError(result.command, QStringLiteral("Es fehlt die Aktion: add, rename oder remove."));
    if (entryCheck && result.expectedCaption.isEmpty())
        throw UsageError(result.command,
                         QStringLiteral("Es fehlt --caption mit der bisherigen Beschreibung des Eintrags."));
    // The action has to be settled by now, since the counts for entry and heading depend on it.
    const OperandCount count = OperandsOf(result.command, result.action);
    if (positional.size() < count.least)
        throw UsageError(result.command, QStringLiteral("Es fehlt ein Argument."));
    // The message names only the surplus: "import a b c" allows two operands, so it lists c.
    if (positional.size() > count.most)
        throw UsageError(result.command,
                         QStringLiteral("Zu viele Argumente: %1").arg(positional.mid(count.most).join(u' ')));
    // The first operand exists here, because search needs at least one and the count was checked
    // above. An empty quoted word passes that count, hence this check.
    if (result.command == CliCommand::Search && positional.at(0).isEmpty())
        throw UsageError(result.command, QStringLiteral("Der Suchtext ist leer."));

    // The flags are handed over only after every check has passed. The values of --length,
    // --words, --count and --expect-digest stay text; their form is not checked here.
    result.raw = sawRaw;
    result.deleteSource = sawDelete;
    result.protectedFormat = sawProtected;
    result.yes = sawYes;
    result.numbers = sawNumbers;
    result.keepCopy = sawKeepCopy;
    result.keepOriginal = sawKeepOriginal;
    result.digest = sawDigest;
    result.digestOnly = sawDigestOnly;
    result.noLookalikes = sawNoLookalikes;
    result.operands = positional;
    return result;
}

}  // namespace zh::cli
