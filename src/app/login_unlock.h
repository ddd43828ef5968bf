#pragma once
// The login dialog over a key file that was read: what the typed password
// opens. The run's start and the new login after a renewal elsewhere share it.

#include "access/key_file.h"
#include "access/unlock.h"

#include <optional>

class QWidget;

namespace zh {

class Dialogs;
class Session;

// Shows the login dialog and unlocks `stored` with what was typed, by the
// session's one rule for typed passwords: nothing for Abbruch or Esc, the
// role None for a password that matches no slot. The typed password and
// `stored`'s passwords are wiped; the caller wipes the result's key sequence.
std::optional<Unlocked> UnlockWithLoginDialog(Dialogs& dialogs, QWidget* parent, const Session& session,
                                              KeyFileContents& stored);

}  // namespace zh
