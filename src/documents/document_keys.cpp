#include "documents/document_keys.h"

#include "crypto/document.h"
#include "documents/sealed_document.h"

#include <QDir>
#include <QFileInfo>

namespace zh {

namespace {

std::string_view View(QByteArrayView bytes)
{
    return std::string_view(bytes.data(), std::size_t(bytes.size()));
}

}  // namespace

StoredDocumentText ReadStoredDocument(QByteArrayView stored, const DocumentKeys& keys, const QString& path)
{
    StoredDocumentText result;
    if (!keys.sealed()) {
        result.text = DecryptDocument(View(stored), View(keys.keySequence));
        return result;
    }
    std::optional<OpenedSealedDocument> opened =
        OpenSealedDocument(stored, keys.keySequence, keys.signingPublicKey);
    if (!opened)
        throw DamagedDocumentError(SealedDocumentDamagedMessage(path), 0);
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

}  // namespace zh
