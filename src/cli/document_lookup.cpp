/*
 * Turns a name the user typed or a catalogue entry holds into document file names, and takes the
 * editing lock for a command that replaces a file. The functions share no state. NamedDocument
 * runs ChosenDocumentName and then CheckedDocumentName; a refused name or a held lock ends as a
 * CliError.
 */
#include "cli/document_lookup.h"

#include "cli/cli_error.h"
#include "documents/document_files.h"
#include "documents/document_names.h"
#include "documents/entry_documents.h"

#include <variant>

namespace zh::cli {

QString DocumentFileName(const QString& name)
{
    return ExtensionOf(name).isEmpty() ? name + kDocumentExtension : name;
}

QStringList DocumentsOfEntry(const QString& dataDir, const QString& file)
{
    QStringList names = EntryTabCaptions(dataDir, file);
    for (QString& name : names)
        name += kDocumentExtension;
    return names;
}

std::optional<QString> ChosenDocumentName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')))
        return std::nullopt;
    // Only the ending .vl counts here, unlike in DocumentFileName: giro.txt becomes giro.txt.vl,
    // where DocumentFileName leaves it as it is.
    return name.endsWith(kDocumentExtension) ? name : name + kDocumentExtension;
}

QString NamedDocument(const QString& name)
{
    const std::optional<QString> chosen = ChosenDocumentName(name);
    if (!chosen)
        throw CliError(ExitCode::Error,
                       QStringLiteral("\"%1\" ist kein Dokumentname: das Dokument liegt immer direkt "
                                      "im Datenverzeichnis.")
                           .arg(name));
    return CheckedDocumentName(*chosen);
}

EditLock HoldEditLock(const QString& documentPath)
{
    std::variant<EditLock, EditLockHolder> lock = AcquireEditLock(documentPath, false);
    if (const EditLockHolder* holder = std::get_if<EditLockHolder>(&lock))
        throw CliError(ExitCode::Error, EditLockedMessage(documentPath, *holder));
    // The variant holds one of two types, so after the throw above it must be the lock; moving it
    // out hands ownership to the caller.
    return std::move(std::get<EditLock>(lock));
}

QString CheckedDocumentName(const QString& name)
{
    if (const std::optional<QString> problem = ImportNameProblem(name))
        throw CliError(ExitCode::Error, *problem);
    return name;
}

}  // namespace zh::cli
