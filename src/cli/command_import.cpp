// import: a plain text file encrypted into the data directory as a new document.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/document_lookup.h"
#include "access/secret_bytes.h"
#include "cli/text_encoding.h"

#include "app/memo_text.h"
#include "catalogue/document_files.h"
#include "crypto/document.h"
#include "platform/read_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <variant>

namespace zh::cli {

namespace {

// A UTF-8 file as the document's lines. CR LF, CR and LF end lines and the
// text ends at a zero character, as for a Windows-1252 file (SplitLines); the
// memo's stand-ins turn back into their bytes, so that what show prints is
// imported as it was stored.
DocumentText FromUtf8(const QString& source, QByteArray& bytes)
{
    std::optional<QString> text = DecodeUtf8(bytes);
    if (!text)
        throw CliError(ExitCode::Error,
                       QStringLiteral("Die Datei %1 ist kein UTF-8-Text; Windows-1252-Bytes liest --raw.")
                           .arg(QDir::toNativeSeparators(source)));
    WipeOnExit wipeText(*text);
    if (const qsizetype zero = text->indexOf(QChar(u'\0')); zero >= 0)
        text->truncate(zero);
    text->replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text->replace(QLatin1Char('\r'), QLatin1Char('\n'));
    auto converted = DocumentFromMemoText(*text);
    if (const auto* refused = std::get_if<UnstorableCharacter>(&converted))
        throw CliError(ExitCode::Error, UnstorableCharacterMessage(*refused));
    return std::get<DocumentText>(std::move(converted));
}

}  // namespace

void RunImport(CommandContext& context)
{
    const Arguments& arguments = context.arguments;
    const QString& source = arguments.operands.at(0);
    QString name = ImportTargetName(source);
    if (arguments.operands.size() > 1) {
        const std::optional<QString> chosen = ChosenDocumentName(arguments.operands.at(1));
        if (!chosen)
            throw CliError(ExitCode::Error,
                           QStringLiteral("\"%1\" ist kein Dokumentname: das Dokument liegt immer direkt "
                                          "im Datenverzeichnis.")
                               .arg(arguments.operands.at(1)));
        name = *chosen;
    }

    const std::unique_ptr<Login> login = LogIn(context.where.keyFile, context.passwords, Command::ImportDocument);
    const QString target = context.where.dataDir + name;
    if (PathTaken(target))
        throw CliError(ExitCode::Error, ExistsAlreadyMessage(target));

    QByteArray bytes = ReadWholeFile(source, kDocumentReadLimit);
    WipeOnExit wipeBytes(bytes);
    DocumentText plain = arguments.raw ? SplitLines(std::string_view(bytes.constData(), std::size_t(bytes.size())))
                                       : FromUtf8(source, bytes);
    const QByteArray& key = login->keySequence();
    std::string encrypted = EncryptDocument(plain, std::string_view(key.constData(), std::size_t(key.size())));
    WipeSecret(plain);
    // Another import may have taken the name meanwhile: the document is only ever new.
    WriteNewDocument(target, QByteArray(encrypted.data(), qsizetype(encrypted.size())));

    // Only now, with the document whole on disk, may the plain file go.
    if (arguments.deleteSource && !QFile::remove(source))
        throw CliError(ExitCode::Error,
                       QStringLiteral("Das Dokument %1 ist geschrieben, aber die Datei %2 kann nicht "
                                      "gelöscht werden.")
                           .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(source)));
}

}  // namespace zh::cli
