#pragma once
// "Struktur bearbeiten": the catalogue editor, run modally on the main
// window's catalogue; the main tree is read again when it closes.

namespace zh {

class CommandView;

void OpenCatalogueEditor(CommandView& window);

}  // namespace zh
