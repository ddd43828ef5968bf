/*
 * Checks a command against the session's role and reports a refusal itself, so callers just
 * return.
 */
#include "app/command_view.h"

#include "access/roles.h"
#include "session/session.h"
#include "ui/dialogs.h"

namespace zh {

bool PermittedFor(CommandView& view, Command command)
{
    if (view.session().mayRun(command))
        return true;
    ShowError(view.dialogs(), CommandRefusedMessage());
    return false;
}

}  // namespace zh
