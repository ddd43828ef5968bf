// The sealed document's reader on any bytes, under the key sequence and
// signing key of tests/documents/sealed_folder (whose documents are the
// seeds): it opens or refuses, never more. Input that does not start as a
// sealed document is taken as a text instead, sealed and opened again, which
// must give back its lines.

#include "crypto/document.h"
#include "documents/sealed_document.h"
#include "fuzz_support.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zh;
    static const QByteArray keySequence("Sequenz des versiegelten Ordners \x01\xfe\xe4");
    static const QByteArray seed = [] {
        QByteArray bytes(32, '\0');
        for (int i = 0; i < 32; ++i)
            bytes[i] = char(0x80 + i);
        return bytes;
    }();
    static const QByteArray publicKey = SigningPublicKeyOf(seed);

    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!bytes.isEmpty() && static_cast<unsigned char>(bytes[0]) == kSealedMarker) {
        const std::optional<OpenedSealedDocument> opened = OpenSealedDocument(bytes, keySequence, publicKey);
        if (opened) {
            const QByteArray again = SealDocument(opened->text, opened->savedName, keySequence, seed);
            const std::optional<OpenedSealedDocument> reopened =
                OpenSealedDocument(again, keySequence, publicKey);
            fuzz::Check(reopened && reopened->text == opened->text &&
                            reopened->savedName == opened->savedName,
                        "a document sealed again opens to the same text and name");
        }
        return 0;
    }
    const DocumentText text = SplitLines(std::string_view(bytes.data(), std::size_t(bytes.size())));
    const QByteArray sealed = SealDocument(text, QStringLiteral("fuzz.vl"), keySequence, seed);
    const std::optional<OpenedSealedDocument> opened = OpenSealedDocument(sealed, keySequence, publicKey);
    fuzz::Check(opened && opened->text == text, "a sealed text opens to its lines");
    QByteArray changed = sealed;
    changed[qsizetype(size % std::size_t(sealed.size()))] ^= 0x01;
    fuzz::Check(!OpenSealedDocument(changed, keySequence, publicKey), "a changed byte is refused");
    return 0;
}
