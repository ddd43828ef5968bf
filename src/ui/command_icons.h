#pragma once
// The pictures of the menu items and tool buttons. A command that has both a
// menu item and a tool button shows the same picture on both.

#include <QIcon>

class QStyle;

namespace zh {

enum class CommandPicture {
    Edit,
    Save,
    NewDocument,
    Copy,
    ChangeFolder,
    NewFolder,
    EditCatalogue,
    Quit,
    About,
    Undo,
    Paste,
    Rename,
    Delete
};

QIcon CommandIcon(CommandPicture picture, const QStyle* style);

}  // namespace zh
