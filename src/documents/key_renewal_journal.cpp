/*
 * Turns the record of a renewal into lines of text and back, gives the places of the journal and
 * its staged files beside the key file, and seals one key sequence under another. A journal line
 * is a name followed by values, parted by single spaces. Paths, digests and key material travel as
 * Base64, so no space or line break in them can upset that layout. Writer and parser must agree on
 * the line names and the order of values. Sealing stands apart from both: the writer only encodes
 * what oldSealed and newSealed already hold.
 */
#include "documents/key_renewal_journal.h"

#include <QDir>
#include <QFileInfo>

#include <sodium.h>

namespace zh {
namespace {

constexpr QByteArrayView kMagic = "Zettelhort-Schluesselerneuerung 1";
constexpr QByteArrayView kEnd = "Ende";
// Keeps the sealing key apart from every other use of the key sequence.
constexpr QByteArrayView kSealContext = "zettelhort renewal journal seal v1";

QByteArray Field(QByteArrayView value)
{
    return value.toByteArray().toBase64();
}

QByteArray Text(const QString& text)
{
    return Field(text.toUtf8());
}

void SealingKey(unsigned char (&key)[crypto_secretbox_KEYBYTES], QByteArrayView keySequence)
{
    // The key sequence is the hashed message and the context is the hash's key, so the context
    // must stay within the 16 to 64 bytes libsodium accepts there; changing it makes existing
    // seals impossible to open.
    crypto_generichash(key, sizeof key, reinterpret_cast<const unsigned char*>(keySequence.data()),
                       std::size_t(keySequence.size()), reinterpret_cast<const unsigned char*>(kSealContext.data()),
                       std::size_t(kSealContext.size()));
}

}  // namespace

QString RenewalJournalPath(const QString& keyFile)
{
    return QFileInfo(keyFile).dir().filePath(QStringLiteral(".zhrekey"));
}

QString RenewalStagingFolder(const QString& keyFile)
{
    return QFileInfo(keyFile).dir().filePath(QStringLiteral(".zhrekey-neu"));
}

QString RenewalStagedFilePath(const QString& keyFile, int index)
{
    return RenewalStagingFolder(keyFile) + QStringLiteral("/%1").arg(index);
}

QByteArray FileDigest(QByteArrayView bytes)
{
    QByteArray digest(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), std::size_t(digest.size()),
                       reinterpret_cast<const unsigned char*>(bytes.data()), std::size_t(bytes.size()), nullptr, 0);
    return digest;
}

QByteArray SerializeRenewalJournal(const RenewalJournal& journal)
{
    QByteArray out = kMagic.toByteArray() + '\n';
    const auto line = [&out](QByteArrayView name, std::initializer_list<QByteArray> values) {
        out += name.toByteArray();
        // An empty value still adds its space, so later values keep their positions when the
        // parser splits the line.
        for (const QByteArray& value : values)
            out += ' ' + value;
        out += '\n';
    };
    line("schluesseldatei", {Text(journal.keyFile), Field(journal.keyFileBefore), Field(journal.keyFileAfter)});
    line("neu", {Field(journal.newKeyFile)});
    line("marken", {Field(journal.oldMark), Field(journal.newMark)});
    // Only a change of format says so: a journal of documents of lines stays as it always was.
    if (journal.oldFormat != 1 || journal.newFormat != 1)
        line("format", {QByteArray::number(journal.oldFormat), QByteArray::number(journal.newFormat)});
    line("versiegelt", {Field(journal.oldSealed), Field(journal.newSealed)});
    line("sicherungen", {journal.removeKeyFileBackups ? "loeschen" : "behalten"});
    for (const QString& folder : journal.dataFolders)
        line("ordner", {Text(folder)});
    for (const RenewalJournal::File& file : journal.files) {
        // The fourth value stands only on staged files; the parser takes its absence as not
        // staged.
        if (file.staged)
            line("datei", {Text(file.path), Field(file.before), Field(file.after), "bereit"});
        else
            line("datei", {Text(file.path), Field(file.before), Field(file.after)});
    }
    out += kEnd.toByteArray() + '\n';
    return out;
}

std::optional<RenewalJournal> ParseRenewalJournal(const QByteArray& bytes)
{
    // The newline after the end mark makes the split yield an empty last element, so the mark
    // stands at size - 2 and even a journal without entries has three elements.
    const QList<QByteArray> lines = bytes.split('\n');
    // A journal is written whole or not at all; one without its end is damaged.
    if (lines.size() < 3 || lines.first() != kMagic || lines.at(lines.size() - 2) != kEnd)
        return std::nullopt;
    RenewalJournal journal;
    // A malformed field decodes to an empty array, just as a missing one does; the check after the
    // loop refuses that for the key file's path and both marks.
    const auto decode = [](const QByteArray& field) {
        return QByteArray::fromBase64(field, QByteArray::AbortOnBase64DecodingErrors);
    };
    for (qsizetype i = 1; i < lines.size() - 2; ++i) {
        const QList<QByteArray> parts = lines[i].split(' ');
        const QByteArray& name = parts.first();
        const auto at = [&](qsizetype k) { return k < parts.size() ? decode(parts[k]) : QByteArray(); };
        if (name == "schluesseldatei") {
            journal.keyFile = QString::fromUtf8(at(1));
            journal.keyFileBefore = at(2);
            journal.keyFileAfter = at(3);
        } else if (name == "neu") {
            journal.newKeyFile = at(1);
        } else if (name == "marken") {
            journal.oldMark = at(1);
            journal.newMark = at(2);
        } else if (name == "versiegelt") {
            journal.oldSealed = at(1);
            journal.newSealed = at(2);
        } else if (name == "format") {
            // These are plain decimals, not Base64. A missing or malformed number becomes 0 and is
            // refused below; without the whole line both formats keep their default of 1.
            journal.oldFormat = parts.value(1).toInt();
            journal.newFormat = parts.value(2).toInt();
            if ((journal.oldFormat != 1 && journal.oldFormat != 2) || (journal.newFormat != 1 && journal.newFormat != 2))
                return std::nullopt;
        } else if (name == "sicherungen") {
            journal.removeKeyFileBackups = parts.value(1) == "loeschen";
        } else if (name == "ordner") {
            journal.dataFolders.append(QString::fromUtf8(at(1)));
        } else if (name == "datei") {
            journal.files.push_back({QString::fromUtf8(at(1)), at(2), at(3), parts.value(4) == "bereit"});
        } else {
            // An unknown name refuses the whole journal, and so does an empty line between
            // entries.
            return std::nullopt;
        }
    }
    if (journal.keyFile.isEmpty() || journal.oldMark.isEmpty() || journal.newMark.isEmpty())
        return std::nullopt;
    return journal;
}

QByteArray SealUnderKeySequence(QByteArrayView secret, QByteArrayView keySequence)
{
    unsigned char key[crypto_secretbox_KEYBYTES];
    SealingKey(key, keySequence);
    // The layout is nonce (24 bytes), authentication tag (16), then ciphertext: a secret of 32
    // bytes gives 72.
    QByteArray sealed(qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + secret.size(),
                      Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(secret.data()),
                          std::size_t(secret.size()), nonce, key);
    sodium_memzero(key, sizeof key);
    return sealed;
}

std::optional<QByteArray> OpenUnderKeySequence(QByteArrayView sealed, QByteArrayView keySequence)
{
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Anything shorter would give a negative size below; exactly 40 bytes can still be a sealed
    // empty secret.
    if (sealed.size() < overhead)
        return std::nullopt;
    unsigned char key[crypto_secretbox_KEYBYTES];
    SealingKey(key, keySequence);
    QByteArray opened(sealed.size() - overhead, Qt::Uninitialized);
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    const int result = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(opened.data()),
                                                  nonce + crypto_secretbox_NONCEBYTES,
                                                  std::size_t(sealed.size() - crypto_secretbox_NONCEBYTES), nonce, key);
    // Wiped before the result is looked at, so the derived key is cleared on failure too.
    sodium_memzero(key, sizeof key);
    // A wrong key sequence or a changed byte fails the tag; the uninitialized buffer must not be
    // returned then.
    if (result != 0)
        return std::nullopt;
    return opened;
}

}  // namespace zh
