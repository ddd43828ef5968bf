#pragma once
// The renewal of the key as the password dialog runs it: the folders and
// the unreadable files named and confirmed first, then the work beside the
// window with a progress dialog, so that the window stays responsive.

#include "access/key_file.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace zh {

class Dialogs;

struct KeyRenewalWhere {
    QString keyFile;
    QString dataDir;
    QString catalogueFile;
    KeyFileFormat format = KeyFileFormat::Plain;  // the format the login read; the new file keeps it
    // Told when the work starts (true) and when it has ended (false), after
    // the run's key sequence was renewed; may be empty.
    std::function<void(bool running)> running;
};

// Renews the key with the three new passwords; on success the run's key
// sequence is the new one. Returns false when the administrator declined.
// Throws FileError (KeyFileError) when it fails; the journal then stays and
// the next login finishes the renewal.
bool RenewKeyInWindow(Dialogs& dialogs, const KeyRenewalWhere& where, LockedSecret& keySequence, const Tpass& pass,
                      QWidget* owner);

}  // namespace zh
