#pragma once
// The journal of a renewal of the key, ".zhrekey" beside the key file. It is
// made durable before the first file is replaced and removed after the last,
// so that a renewal cut short (a kill, a power loss) is finished at the next
// login. A document file does not tell which key wrote it, so the journal
// holds every file's digest before and after, and the state of a file is
// decided by its digest alone.
//
// It never holds a key sequence in clear: the old key sequence is sealed
// under a key derived from the new one and the new under one derived from
// the old, so that a login with either the old or the new passwords gives
// both. Only the new key file itself is kept whole, to be written if the
// renewal ended before it was; for a plain key file that holds the new key
// sequence unmasked, as the key file beside it does.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zh {

struct RenewalJournal {
    struct File {
        QString path;
        QByteArray before, after;  // FileDigest of the bytes
        // The new bytes wait in the staging folder (RenewalStagedFilePath);
        // otherwise they are made again from the old ones.
        bool staged = false;
    };
    QString keyFile;
    QByteArray keyFileBefore, keyFileAfter;  // FileDigest
    QByteArray newKeyFile;                   // the bytes to write
    QByteArray oldMark, newMark;             // KeyMarkOf the old and the new key sequence
    int oldFormat = 1, newFormat = 1;        // the documents' format before and after
    QByteArray oldSealed;                    // the old key sequence, sealed under the new one
    QByteArray newSealed;                    // the new key sequence, sealed under the old one
    bool removeKeyFileBackups = false;
    QStringList dataFolders;
    std::vector<File> files;
};

QString RenewalJournalPath(const QString& keyFile);
// The folder beside the journal where new bytes that cannot be made again
// wait, and the place of the journal's file number `index` in it.
QString RenewalStagingFolder(const QString& keyFile);
QString RenewalStagedFilePath(const QString& keyFile, int index);

// A digest of a file's bytes; also what the journal records.
QByteArray FileDigest(QByteArrayView bytes);

QByteArray SerializeRenewalJournal(const RenewalJournal& journal);
// Nothing when the bytes are no whole journal.
std::optional<RenewalJournal> ParseRenewalJournal(const QByteArray& bytes);

// `secret` sealed under a key derived from `keySequence`, and opened again;
// nothing when that key sequence did not seal it.
QByteArray SealUnderKeySequence(QByteArrayView secret, QByteArrayView keySequence);
std::optional<QByteArray> OpenUnderKeySequence(QByteArrayView sealed, QByteArrayView keySequence);

}  // namespace zh
