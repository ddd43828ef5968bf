/*
 * Chooses between the format of lines and the sealed format for each read, write, check and
 * carry-over of a document, by what DocumentKeys says of the folder. Sealed bytes are opened with
 * the key sequence and the public key, and written with the key sequence and the signing seed;
 * lines need the key sequence alone. The stored bytes are asked for their format only where the
 * keys are for lines, since opening a sealed document is itself the check.
 */
#include "documents/document_keys.h"

#include "crypto/document.h"
#include "documents/document_rekey.h"
#include "documents/sealed_document.h"
#include "platform/secret_bytes.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace zh {

namespace {

// Borrows the bytes without a copy, so the view must not outlive them.
std::string_view View(QByteArrayView bytes)
{
    return std::string_view(bytes.data(), std::size_t(bytes.size()));
}

QByteArray Bytes(const std::string& bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

}  // namespace

QString SealedDocumentNeedsKeyFileMessage(const QString& path)
{
    return QStringLiteral(
               "Das Dokument %1 ist versiegelt gespeichert, aber die Schlüsseldatei dieses "
               "Programmordners ist für Dokumente ohne Siegel. Kopieren Sie die Schlüsseldatei des "
               "Programmordners, der den Datenordner umgestellt hat, hierher.")
        .arg(QDir::toNativeSeparators(path));
}

StoredDocumentText ReadStoredDocument(QByteArrayView stored, const DocumentKeys& keys, const QString& path)
{
    StoredDocumentText result;
    if (!keys.sealed()) {
        // Decrypted as lines it would show noise: the key file is older than the folder's change of format.
        if (StartsAsSealedDocument(stored))
            throw FileError(SealedDocumentNeedsKeyFileMessage(path), 0);
        result.text = DecryptDocument(View(stored), View(keys.keySequence));
        return result;
    }
    std::optional<OpenedSealedDocument> opened =
        OpenSealedDocument(stored, keys.keySequence, keys.signingPublicKey);
    if (!opened)
        throw DamagedDocumentError(SealedDocumentDamagedMessage(path), 0);
    // Only the text is moved out; savedName is still intact for the note in the next line.
    result.text = std::move(opened->text);
    result.note = SavedUnderOtherNameNote(path, opened->savedName);
    return result;
}

QByteArray StoredDocumentBytes(const DocumentText& text, const DocumentKeys& keys, const QString& path)
{
    if (!keys.sealed()) {
        const std::string bytes = EncryptDocument(text, View(keys.keySequence));
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    // Reading needs only the public key, so a run may open sealed documents and still lack the
    // seed. It is stopped here, before anything is sealed.
    if (keys.signingSeed.size() != kSigningSeedSize)
        throw FileError(QStringLiteral("Das Dokument %1 kann nur mit dem Passwort eines Autors oder des "
                                       "Administrators geschrieben werden")
                            .arg(QDir::toNativeSeparators(path)),
                        0);
    return SealDocument(text, QFileInfo(path).fileName(), keys.keySequence, keys.signingSeed);
}

QByteArray EmptyDocumentBytes(const DocumentKeys& keys, const QString& path)
{
    return keys.sealed() ? StoredDocumentBytes(DocumentText{}, keys, path) : QByteArray();
}

bool StoredDocumentReadable(QByteArrayView stored, const DocumentKeys& keys)
{
    // A sealed document is ruled out first, so its bytes are never tested as lines.
    if (!keys.sealed())
        return !StartsAsSealedDocument(stored) &&
            CheckDocumentReadable(View(stored), View(keys.keySequence)).readable;
    return OpenSealedDocument(stored, keys.keySequence, keys.signingPublicKey).has_value();
}

std::optional<QByteArray> CarriedOverDocumentBytes(QByteArrayView stored, const DocumentKeys& from,
                                                   const DocumentKeys& to, const QString& documentPath)
{
    if (!from.sealed() && StartsAsSealedDocument(stored))
        return std::nullopt;
    // From lines to lines, the stored bytes are re-encrypted line by line without becoming a
    // DocumentText, which is what keeps mixed CR LF, CR and LF breaks as they stand.
    if (!from.sealed() && !to.sealed()) {
        const std::optional<std::string> renewed =
            ReencryptDocument(View(stored), View(from.keySequence), View(to.keySequence));
        return renewed ? std::optional<QByteArray>(Bytes(*renewed)) : std::nullopt;
    }
    // A missing seed is the caller's mistake and not a property of the document, hence an
    // exception: an empty result would read as "this document does not open" and the caller could
    // take it for a foreign file.
    if (to.sealed() && to.signingSeed.size() != kSigningSeedSize)
        throw std::invalid_argument("sealing needs the signing seed");
    DocumentText text;
    // The file name is only the default for a document that comes from lines; one that was sealed
    // replaces it below with the name it carries.
    QString savedName = QFileInfo(documentPath).fileName();
    if (from.sealed()) {
        std::optional<OpenedSealedDocument> opened =
            OpenSealedDocument(stored, from.keySequence, from.signingPublicKey);
        if (!opened)
            return std::nullopt;
        text = std::move(opened->text);
        savedName = opened->savedName;
    } else {
        // Tested before decrypting, because DecryptDocument with a wrong key would give noise,
        // which would then be stored under the new keys as if it were the text.
        if (!CheckDocumentReadable(View(stored), View(from.keySequence)).readable)
            return std::nullopt;
        text = DecryptDocument(View(stored), View(from.keySequence));
    }
    QByteArray bytes = to.sealed() ? SealDocument(text, savedName, to.keySequence, to.signingSeed)
                                   : Bytes(EncryptDocument(text, View(to.keySequence)));
    WipeSecret(text);
    return bytes;
}

}  // namespace zh
