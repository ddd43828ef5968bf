#pragma once
// The main window's commands whose work lives outside the window: the
// catalogue editor, and the document and folder commands. The program hands
// them to the window when it creates it.

#include "app/main_window.h"

namespace zh {

// Every command of this kind, for TFmain's constructor.
WindowCommands ProgramCommands();

}  // namespace zh
