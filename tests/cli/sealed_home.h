#pragma once
// The committed folder of sealed documents in a program folder of its own,
// and the script that made it checking what the program writes there.

#include "cli_home.h"

// The committed folder of sealed documents (key file with the passwords
// "lesen", "autor", "admin" at the least cost, catalogue, three documents)
// copied into `home`.
void CopySealedFolder(const CliHome& home);
// The exit code of the folder's script checking `document` of `home` with
// the key file there and `readPassword`: 0 when it checks and holds `text`.
int SealedScriptVerifies(const CliHome& home, const QString& document, const QByteArray& text,
                         const QString& readPassword = QStringLiteral("lesen"));
