/*
 * Wipes the three passwords of a record and words the refusals of values too long for their
 * one-byte length.
 */
#include "access/key_file_values.h"

#include "platform/secret_bytes.h"

namespace zh {

void Tpass::wipe()
{
    for (QByteArray& password : Passwords)
        WipeSecret(password);
}

QString PasswordTooLongMessage()
{
    return QStringLiteral("Passwörter dürfen höchstens 255 Zeichen lang sein!");
}

QString KeySequenceTooLongMessage()
{
    return QStringLiteral("Die Verschlüsselungs-Sequenz darf höchstens 255 Zeichen lang sein!");
}

}  // namespace zh
