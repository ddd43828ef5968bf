// import: a plain text file encrypted into the data directory as a new document.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/document_lookup.h"
#include "cli/plain_source.h"
#include "platform/path_status.h"
#include "platform/secret_bytes.h"

#include "crypto/document.h"
#include "documents/document_files.h"
#include "documents/edit_lock.h"
#include "documents/key_mark.h"
#include "platform/read_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zh::cli {

void RunImport(CommandContext& context)
{
    const Arguments& arguments = context.arguments;
    const QString& source = arguments.operands.at(0);
    const QString name = arguments.operands.size() > 1 ? NamedDocument(arguments.operands.at(1))
                                                       : CheckedDocumentName(ImportTargetName(source));

    const std::unique_ptr<Login> login =
        LogInToDataFolder(context.session, context.passwords, Command::ImportDocument);
    const QString target = context.session.DataDir + name;
    // Someone editing that name in a window is told of first.
    if (const std::optional<EditLockHolder> holder = LiveEditLock(target))
        throw CliError(ExitCode::Error, EditLockedMessage(target, *holder));
    if (PathTaken(target))
        throw CliError(ExitCode::Error, ExistsAlreadyMessage(target));

    DocumentText plain = ReadPlainSource(source, arguments.raw, false);
    // Another import may have taken the name meanwhile: the document is only ever new.
    context.session.checkKeyMarkForWrite();
    EncryptPlainFile(plain, target, context.session.documentKeys());

    // Only now, with the document whole on disk, may the plain file go.
    if (arguments.deleteSource && !QFile::remove(source))
        throw CliError(ExitCode::Error,
                       QStringLiteral("Das Dokument %1 ist geschrieben, aber die Datei %2 kann nicht "
                                      "gelöscht werden.")
                           .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(source)));
}

}  // namespace zh::cli
