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
class Session;

// Renews the key of the run's session with the three new passwords (for
// sealed documents also its signing key); on success the session holds the
// new key. `running` is told when the work starts (true) and when it has
// ended (false), after the session took the new key; it may be empty.
// Returns false when the administrator declined. Throws FileError
// (KeyFileError) when it fails; the journal then stays and the next login
// finishes the renewal.
bool RenewKeyInWindow(Dialogs& dialogs, Session& session, const Tpass& pass,
                      const std::function<void(bool running)>& running, QWidget* owner);

}  // namespace zh
