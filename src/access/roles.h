#pragma once
// The roles a login gives, and which commands each role may run. The windows
// hide what a role may not run; the operations themselves check MayRun too,
// so a hidden command cannot be reached by another route.

#include "access/key_file.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>

namespace zh {

enum class AccessRole : int {
    None = 0,  // before the login, or no password matched
    ReadOnly = 1,
    Author = 2,
    Administrator = 3,
};

// "Nur lesen", "Autor", "Administrator"; empty for None.
QString RoleName(AccessRole role);

// The role the typed password gives: slots 1, 2, 3 are compared in this
// order, exactly (bytes, case, length), and a later match wins, so a password
// stored in two slots gives the higher role. None when nothing matches.
AccessRole RoleForPassword(QByteArrayView typed, const Tpass& pass);

enum class Command {
    ReadDocuments,        // browse the tree and show documents
    EditDocument,         // btedit, btedit1
    SaveDocument,         // btsave, btsave1
    EditCatalogue,        // bteditbaum: the catalogue editor and everything in it
    NewDocument,          // btDateineu
    DeleteDocument,       // MnDelete
    RenameDocument,       // mnRename
    ImportDocument,       // the editor's import and new document
    CreateDataDirectory,  // btverzneu
    ChangePasswords,      // the editor's PWchange
};

AccessRole RequiredRole(Command command);
bool MayRun(AccessRole role, Command command);

// The text for a command refused to the current role.
QString CommandRefusedMessage();

// The controls whose visibility follows the role, by object name.
struct RoleControl {
    const char* objectName;
    Command command;
};

inline constexpr std::array<RoleControl, 12> kRoleControls = {{
    {"btedit", Command::EditDocument},
    {"btedit1", Command::EditDocument},
    {"btsave", Command::SaveDocument},
    {"btsave1", Command::SaveDocument},
    {"bteditbaum", Command::EditCatalogue},
    {"btDateineu", Command::NewDocument},
    {"MnDelete", Command::DeleteDocument},
    {"mnRename", Command::RenameDocument},
    {"mnResolve", Command::SaveDocument},    // "Konfliktkopie auflösen…": the original is saved anew
    {"mnDeleted", Command::DeleteDocument},  // "Gelöschte Dokumente…": restores them or removes their copies
    {"btverzneu", Command::CreateDataDirectory},
    {"PWchange", Command::ChangePasswords},  // in the catalogue editor
}};

}  // namespace zh
