#pragma once
// Renewing the key: every readable document (and document backup) is
// re-encrypted under a new key sequence, the new key file replaces the old
// one, and each data folder's key mark names the new key. A change of the
// documents' format (sealed or of lines) runs the same way, with the key
// sequence kept and every document rewritten in the other format.
// The steps are recorded first in a journal (key_renewal_journal.h); a
// renewal cut short is finished by FinishKeyRenewal at the next login of
// either program, with the old or the new passwords, whichever key file is
// then in place. Meanwhile the marks say that a renewal is under way, and no
// program writes into the folders.
//
// Documents of lines re-encrypt to the same bytes every time, so a renewal
// cut short makes them again from the old ones. A sealed document gets a new
// random nonce at every write: its new bytes are made beforehand, written
// into a staging folder beside the journal and made durable before the
// journal, and the journal records their digests.

#include "documents/document_keys.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zh {

// The documents of a renewal sorted by the readability test under the old key.
struct RenewalSurvey {
    QStringList readable;
    QStringList unreadable;  // left as they are
};
// Documents that cannot be read at all count as unreadable.
RenewalSurvey SurveyDocuments(const QStringList& documents, const DocumentKeys& keys);

struct KeyRenewalRequest {
    QString keyFile;
    QStringList dataFolders;  // each gets the new mark
    QStringList documents;    // the readable ones (SurveyDocuments)
    bool removeKeyFileBackups = true;
    // After each document: how many are done of how many.
    std::function<void(int done, int total)> progress;
};

struct KeyRenewalResult {
    QStringList renewed;
    QStringList unreadable;      // found unreadable under the folders' lock, left as they were
    QStringList changed;         // at a recovery: neither as before nor as after; left alone
    QStringList removedBackups;  // key-file backups
    bool formatChanged = false;  // the documents' format changed, the key sequence stayed
};

// Renews under the short lock of every folder involved; refuses (FileError)
// while anyone edits one of the documents, before anything changes. Throws
// FileError when a step fails; the journal then stays, and the next login
// finishes the renewal.
// `from` are the keys and format in force, `to` those of the new key file.
KeyRenewalResult RenewKey(const KeyRenewalRequest& request, const DocumentKeys& from, const DocumentKeys& to,
                          const QByteArray& newKeyFileBytes);

bool KeyRenewalPending(const QString& keyFile);

struct FinishedRenewal {
    QByteArray keySequence;  // the new key sequence, in force from now on
    KeyRenewalResult result;
};
// Finishes the renewal that the journal beside keyFile records, given the key
// sequence a login just gave (the old or the new one). Throws FileError when
// the journal is damaged (RenewalJournalDamagedMessage) or that key sequence
// is neither (RenewalJournalOfAnotherKeyMessage); nothing is written then.
FinishedRenewal FinishKeyRenewal(const QString& keyFile, QByteArrayView loginKeySequence);

// What a renewal says before anything changes: how many files it renews in
// which folders, the files it leaves unreadable, and the question whether
// to remove the key-file backups when some are left so. With `newFormat` it
// speaks of a change of the documents' format to that format.
QString RenewalScopeText(int documents, const QStringList& searched, const QStringList& dataFolders,
                         std::optional<int> newFormat = std::nullopt);
QString RenewalUnreadableText(const QStringList& unreadable);
QString RemoveKeyFileBackupsQuestion();
QString RenewalQuestion();
// What it says at the end.
QString RenewalDoneText(const KeyRenewalResult& result, const QStringList& unreadable, const QString& keyFile);
// The same for a change of the documents' format.
QString FormatChangeQuestion(int newFormat);
QString FormatChangeDoneText(const KeyRenewalResult& result, const QStringList& unreadable, const QString& keyFile,
                             int newFormat);

// The one line that says a renewal cut short was finished.
QString KeyRenewalFinishedNote(const KeyRenewalResult& result);
// Why a renewal cut short cannot be finished: its journal is damaged, or the
// key file in place holds neither the old nor the new key sequence.
QString RenewalJournalDamagedMessage(const QString& journal);
QString RenewalJournalOfAnotherKeyMessage(const QString& journal, const QString& keyFile);
// What to do with the new key file, said at the end of every renewal.
QString CopyNewKeyFileNote(const QString& keyFile);
// Why a renewal cannot start while a document is edited.
QString RenewalRefusedWhileEditedMessage(const QString& document);

}  // namespace zh
