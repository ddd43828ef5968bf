// write: an existing document's text replaced by a plain text file's, through
// the checked save the window uses.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/document_lookup.h"
#include "cli/plain_source.h"
#include "cli/stored_digest.h"

#include "crypto/document.h"
#include "documents/document_keys.h"
#include "documents/checked_replace.h"
#include "documents/conflict_copies.h"
#include "documents/document_files.h"
#include "documents/document_stamp.h"
#include "documents/edit_lock.h"
#include "platform/path_status.h"
#include "platform/read_file.h"
#include "platform/secret_bytes.h"

#include <QDir>

namespace zh::cli {

namespace {

CliError ChangedOnDisk(const QString& path)
{
    return CliError(ExitCode::Error,
                    QStringLiteral("Die Datei %1 wurde inzwischen anderswo geändert oder "
                                   "gelöscht; nichts wurde geschrieben.")
                        .arg(QDir::toNativeSeparators(path)));
}

// The version the write may replace: the stored one now, which must have the
// expected digest when one was given.
DocumentStamp VersionToReplace(const QString& path, const std::optional<StoredDigest>& expected)
{
    DocumentStamp stamp;
    try {
        stamp = ReadStampedFile(path).stamp;
    } catch (const FileReadError& error) {
        if (error.failure() == ReadFailure::Missing)
            throw ChangedOnDisk(path);  // it was there when the write began
        throw;
    }
    if (expected && stamp.sha1 != *expected)
        throw ChangedOnDisk(path);
    return stamp;
}

}  // namespace

void RunWrite(CommandContext& context)
{
    const Arguments& arguments = context.arguments;
    const QString& source = arguments.operands.at(0);
    const QString name = NamedDocument(arguments.operands.at(1));
    if (ParseConflictCopy(name))
        throw CliError(ExitCode::Error, ConflictCopyReadOnlyMessage(name));
    std::optional<StoredDigest> expected;
    if (!arguments.expectDigest.isEmpty()) {
        expected = ParseDigest(arguments.expectDigest);
        if (!expected)
            throw CliError(
                ExitCode::Usage,
                QStringLiteral("--expect-digest erwartet 40 Hexadezimalziffern (den SHA-1-Wert, den "
                               "show --digest ausgibt), nicht \"%1\".")
                    .arg(arguments.expectDigest));
    }

    const std::unique_ptr<Login> login =
        LogInToWrite(context.session, context.passwords, Command::SaveDocument);
    const QString target = context.session.DataDir + name;
    if (!PathTaken(target))
        throw CliError(ExitCode::Error,
                       QStringLiteral("Datei %1 existiert nicht; neu anlegen mit import")
                           .arg(QDir::toNativeSeparators(target)));
    // Told before the text is read, which may take as long as its writer.
    if (const std::optional<EditLockHolder> holder = LiveEditLock(target))
        throw CliError(ExitCode::Error, EditLockedMessage(target, *holder));
    // The version the command began with: one written while the text is read is never replaced.
    const DocumentStamp version = VersionToReplace(target, expected);

    DocumentText plain = ReadPlainSource(source, arguments.raw, true);
    const QByteArray encrypted = [&] {
        WipeOnExit wipePlain(plain);
        return StoredDocumentBytes(plain, context.session.documentKeys(), target);
    }();

    // Held while the file is replaced, so that no window starts editing it meanwhile.
    const EditLock lock = HoldEditLock(target);
    const ReplaceResult result =
        ReplaceIfUnchanged(target, version, encrypted, BackupPolicy{context.session.BackupsKept, {}});
    if (result.outcome == ReplaceOutcome::ChangedOnDisk)
        throw ChangedOnDisk(target);
}

}  // namespace zh::cli
