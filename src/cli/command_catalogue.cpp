// entry and heading: the catalogue editor's changes from the command line,
// each checked against what the command was told, each keeping a backup of
// the catalogue as it was before.

#include "cli/catalogue_operands.h"
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/output.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_edits.h"
#include "documents/document_backups.h"
#include "platform/cp1252.h"

namespace zh::cli {

namespace {

// ReadCatalogue reports content it cannot make sense of in a field of its result. Turning that
// into an error here keeps the commands from looking up headings in, or changing, such a
// catalogue.
Catalogue ReadableCatalogue(const Session& session)
{
    Catalogue catalogue = ReadCatalogue(session.CatalogueFile);
    if (!catalogue.unreadable.isEmpty())
        throw CliError(ExitCode::Error, catalogue.unreadable);
    return catalogue;
}

// Runs one checked change after a backup of the catalogue, and refuses it
// with `changedMeanwhile` when the catalogue no longer held what it was based on.
template <typename Change>
void ChangeCatalogue(const Session& session, const QString& changedMeanwhile, Change change)
{
    // The callable must return a CheckedChange, which backup.change hands back. Only
    // ChangedMeanwhile is turned into an error here; exceptions pass through to the caller.
    BackupOnce backup = CatalogueBackupSession(session.CatalogueFile, BackupPolicy{session.BackupsKept, {}});
    if (backup.change(change) == CheckedChange::ChangedMeanwhile)
        throw CliError(ExitCode::Error, ChangedMeanwhileLine(changedMeanwhile));
}

// Only a clause, without a full stop, because ChangedMeanwhileLine sets it after a colon inside
// its own sentence.
QString HeadingGone(const CatalogueHeading& heading)
{
    return QStringLiteral("die Überschrift %1 heißt nicht mehr \"%2\"")
        .arg(QChar::fromLatin1(heading.section), DecodeCp1252(heading.caption));
}

// The entry `number` of the heading, when it holds the caption the command
// was given; the document it names is what the change compares as well.
RecordAsRead EntryAsExpected(const CatalogueHeading& heading, int number, const QByteArray& caption,
                             const QString& notSo)
{
    // Number and caption must fit the same entry. If entry 3 now has another caption, an entry 5
    // with the expected one is not taken in its place.
    for (const CatalogueEntry& entry : heading.entries) {
        if (entry.number == number && entry.caption == caption)
            return {entry.caption, entry.file};
    }
    throw CliError(ExitCode::Error, ChangedMeanwhileLine(notSo));
}

}  // namespace

// The first operand is the heading for all three actions. Add takes a caption and a document name
// after it, rename a number and the new caption, remove just a number.
void RunEntry(CommandContext& context)
{
    const Arguments& arguments = context.arguments;
    const QStringList& operands = arguments.operands;
    Session& session = context.session;
    // Operands are checked before the password is asked.
    QByteArray caption, file, expected;
    int number = 0;
    if (arguments.action == CatalogueAction::Add) {
        caption = StorableCaption(operands.at(1));
        file = StorableDocumentName(operands.at(2));
    } else {
        number = EntryNumber(operands.at(1));
        // StorableCaption refuses empty text, so leaving out --caption ends rename and remove here
        // with a usage error.
        expected = StorableCaption(arguments.expectedCaption);
        if (arguments.action == CatalogueAction::Rename)
            caption = StorableCaption(operands.at(2));
    }

    const std::unique_ptr<Login> login = LogInToWrite(session, context.passwords, Command::EditCatalogue);
    const Catalogue catalogue = ReadableCatalogue(session);
    // The heading can be looked up only after the login, once the catalogue is read. The reference
    // points into `catalogue`, which must stay alive and unmodified until the changes below have
    // run.
    const CatalogueHeading& heading = FindHeading(catalogue, operands.at(0));
    const char section = heading.section;
    if (arguments.action == CatalogueAction::Add) {
        int added = 0;
        // The caption read above goes along for comparison, so the entry is not added when that
        // section has been renamed since. A heading has no document, hence the empty second part.
        ChangeCatalogue(session, HeadingGone(heading), [&] {
            return AddEntryIfHeadingUnchanged(session.CatalogueFile, section, {heading.caption, {}}, caption,
                                              file, added);
        });
        // Reached only when the change succeeded, as ChangeCatalogue throws otherwise; a script
        // can use the number for a later rename or remove.
        WriteOut(QByteArray::number(added) + '\n');
        return;
    }
    // Serves two checks: the one on the catalogue just read and the one made with the change
    // itself. The typed caption is filled in last, because a "%1" in it would be taken for a
    // placeholder by a following arg().
    const QString notSo = QStringLiteral("Eintrag %1 der Überschrift %2 heißt nicht \"%3\"")
                              .arg(number)
                              .arg(QChar::fromLatin1(section))
                              .arg(arguments.expectedCaption);
    const RecordAsRead read = EntryAsExpected(heading, number, expected, notSo);
    ChangeCatalogue(session, notSo, [&] {
        // Rename passes read.file as the new document name too, so that only the caption changes.
        return arguments.action == CatalogueAction::Rename
            ? SaveEntryIfUnchanged(session.CatalogueFile, section, number, read, caption, read.file)
            : DeleteEntryIfUnchanged(session.CatalogueFile, section, number, read);
    });
}

void RunHeading(CommandContext& context)
{
    const Arguments& arguments = context.arguments;
    const QStringList& operands = arguments.operands;
    Session& session = context.session;
    if (arguments.action == CatalogueAction::Add) {
        const QByteArray caption = StorableHeadingCaption(operands.at(0));
        const std::unique_ptr<Login> login = LogInToWrite(session, context.passwords, Command::EditCatalogue);
        // Adding depends on no heading read earlier, so there is nothing to compare and
        // ChangeCatalogue is not used. The callable's result is the new section letter.
        BackupOnce backup =
            CatalogueBackupSession(session.CatalogueFile, BackupPolicy{session.BackupsKept, {}});
        const std::optional<char> letter =
            backup.change([&] { return AddHeading(session.CatalogueFile, caption); });
        // No letter means that no further heading could be added; the letter is printed only on
        // success.
        if (!letter)
            throw CliError(ExitCode::Error, TooManyHeadingsMessage());
        WriteOut(QByteArray(1, *letter) + '\n');
        return;
    }
    const bool rename = arguments.action == CatalogueAction::Rename;
    const QByteArray caption = rename ? StorableHeadingCaption(operands.at(1)) : QByteArray();
    // Refused before anything is asked, so that a script learns it at once.
    if (!rename)
        context.passwords.requireConfirmable(QStringLiteral("heading remove"), arguments.yes);

    const std::unique_ptr<Login> login = LogInToWrite(session, context.passwords, Command::EditCatalogue);
    const Catalogue catalogue = ReadableCatalogue(session);
    const CatalogueHeading& heading = FindHeading(catalogue, operands.at(0));
    // What rename and remove compare the heading with when they change the file: its caption, with
    // the document part left empty.
    const RecordAsRead read{heading.caption, {}};
    if (rename) {
        ChangeCatalogue(session, HeadingGone(heading), [&] {
            return SaveHeadingIfUnchanged(session.CatalogueFile, heading.section, read, caption);
        });
        return;
    }
    // Asked only now because the question names the heading and its number of entries, which are
    // known once the catalogue is read. The catalogue may change while the question waits, so the
    // deletion still compares the caption.
    if (!arguments.yes &&
        !context.passwords.confirm(QStringLiteral("Die Überschrift %1 wird mit allen %2 Einträgen gelöscht. "
                                                  "Fortfahren? [j/N]")
                                       .arg(HeadingName(heading))
                                       .arg(heading.entries.size())))
        throw CliError(ExitCode::Error, QStringLiteral("Abgebrochen; der Katalog bleibt, wie er ist."));
    ChangeCatalogue(session, HeadingGone(heading),
                    [&] { return DeleteHeadingIfUnchanged(session.CatalogueFile, heading.section, read); });
}

}  // namespace zh::cli
