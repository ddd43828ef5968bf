#pragma once
// The main window's commands whose work lives outside the window: the
// catalogue editor, and the document and folder commands. The program hands
// them to the window when it creates it.

#include "app/main_window.h"

namespace zh {

enum class Command;

// Every command of this kind, for TFmain's constructor.
WindowCommands ProgramCommands();

// Whether the window's role may run the command; shows the refusal when not.
// The window hides what a role may not run; the commands check again, so no
// other route reaches them.
bool PermittedFor(TFmain& window, Command command);

}  // namespace zh
