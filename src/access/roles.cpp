/*
 * Turns a typed password into a role and decides which commands a role may run. RoleForPassword
 * casts the matching slot number to the role, and MayRun compares roles as numbers, so the enum
 * values must equal the slots and rise with the rights.
 */
#include "access/roles.h"

namespace zh {

QString RoleName(AccessRole role)
{
    switch (role) {
    case AccessRole::ReadOnly: return QStringLiteral("Nur lesen");
    case AccessRole::Author: return QStringLiteral("Autor");
    case AccessRole::Administrator: return QStringLiteral("Administrator");
    case AccessRole::None: break;
    }
    return {};
}

AccessRole RoleForPassword(QByteArrayView typed, const Tpass& pass)
{
    AccessRole role = AccessRole::None;
    // No break: a password stored in slots 1 and 3 ends on Administrator.
    for (int slot = 1; slot <= 3; ++slot) {
        if (typed == QByteArrayView(pass.slot(slot)))
            role = AccessRole(slot);
    }
    return role;
}

AccessRole RequiredRole(Command command)
{
    switch (command) {
    case Command::ReadDocuments: return AccessRole::ReadOnly;
    case Command::EditDocument:
    case Command::SaveDocument:
    case Command::EditCatalogue:
    case Command::NewDocument:
    case Command::DeleteDocument:
    case Command::RenameDocument:
    case Command::ImportDocument: return AccessRole::Author;
    case Command::CreateDataDirectory:
    case Command::ChangePasswords: return AccessRole::Administrator;
    }
    // A value outside the enumerators needs the highest role.
    return AccessRole::Administrator;
}

bool MayRun(AccessRole role, Command command)
{
    // Author (2) may run ReadDocuments (1) but not ChangePasswords (3).
    return role != AccessRole::None && int(role) >= int(RequiredRole(command));
}

QString CommandRefusedMessage()
{
    return QStringLiteral("Diese Funktion ist für Ihre Rolle nicht freigegeben.");
}

}  // namespace zh
