/*
 * Puts together the German help text of the command line. Body picks the literal for one command,
 * or the list of commands when none is given, and UsageText appends the options and exit codes
 * that are shown with each of them. The texts are fixed literals and nothing here checks them
 * against the program, so a change to a command's arguments, limits, role or exit codes has to be
 * repeated here by hand.
 */
#include "cli/usage.h"

namespace zh::cli {

namespace {

// Appended to each help text, so an option belongs here only if it suits all commands; the others
// stand in the text of their command. Descriptions start at column 24, and continuation lines are
// indented by the same 24 spaces.
const char* const kCommonOptions =
    "Optionen für jeden Befehl:\n"
    "  --program-dir ORDNER  Programmordner mit zettelhort.ini und zettelhort.ovl\n"
    "                        (sonst der Ordner von zettelhort-cli)\n"
    "  --data-dir ORDNER     Datenverzeichnis (sonst wie im Programm aus zettelhort.ini)\n"
    "  --password-stdin      Passwörter zeilenweise von der Standardeingabe lesen\n"
    "                        (sonst am Terminal ohne Echo)\n"
    "  --help                diese Hilfe\n"
    "  --version             Version anzeigen\n";

// These numbers must agree with the values the program exits with, since scripts rely on them. The
// texts of write, entry, heading and search give further cases of code 1.
const char* const kExitCodes = "Exit-Codes: 0 erledigt, 1 Fehler, 2 falscher Aufruf,\n"
                               "            3 falsches Passwort oder Rolle zu niedrig\n";

// Returns a pointer to a string literal, which is never null and needs no freeing. Each text ends
// with a newline of its own; UsageText counts on that when it adds one more to get a blank line.
// The bytes must be UTF-8, as UsageText decodes them that way.
const char* Body(CliCommand command)
{
    // There is no default label, so a compiler that checks switches over enums can point out a
    // command that has no text yet.
    switch (command) {
    case CliCommand::Init:
        // The order of the three password lines (read, author, admin) comes back as the last three
        // of the four lines under passwd, so the two texts must change together. No role is named
        // here, unlike in the commands that need a login.
        return "Aufruf: zettelhort-cli init [OPTIONEN] [--protected]\n"
               "\n"
               "Erster Start: fragt das Lese-, das Autor- und das Administrator-Passwort\n"
               "(am Terminal jedes zweimal) und schreibt die Schlüsseldatei zettelhort.ovl\n"
               "mit einer neuen Verschlüsselungs-Sequenz. Gibt es die Schlüsseldatei schon,\n"
               "wird nichts geschrieben. Mit --password-stdin: drei Zeilen, in der Reihenfolge\n"
               "Lesen, Autor, Admin. --protected schreibt sie gleich geschützt (wie protect).\n";
    case CliCommand::Tree:
        // The letters and numbers described here are the ones entry and heading take as arguments,
        // and both examples show the printed form: a heading as "B: Banken", an entry indented as
        // "  1: Giro".
        return "Aufruf: zettelhort-cli tree [OPTIONEN] [--numbers]\n"
               "\n"
               "Zeigt die Übersicht wie das Hauptfenster: Überschriften und Einträge sortiert,\n"
               "unter jedem Eintrag die Dateinamen seiner Dokumente (Muster mit \"*\" werden\n"
               "im Datenverzeichnis gesucht). --numbers stellt jeder Überschrift ihren\n"
               "Buchstaben und jedem Eintrag seine Nummer voran (\"B: Banken\", \"  1: Giro\"),\n"
               "wie entry und heading sie nehmen. Rolle: Nur lesen.\n";
    case CliCommand::Show:
        // The two digest options differ in their stream: --digest keeps standard output for the
        // document and puts the 40 digits on standard error, while --digest-only puts them on
        // standard output, where a script can capture them for write --expect-digest.
        return "Aufruf: zettelhort-cli show [OPTIONEN] DOKUMENT [--raw] [--digest|--digest-only]\n"
               "\n"
               "Gibt das entschlüsselte Dokument auf der Standardausgabe aus, in UTF-8,\n"
               "oder mit --raw die gespeicherten Windows-1252-Bytes. DOKUMENT wird zuerst im\n"
               "Datenverzeichnis gesucht, dann als Pfad; ohne Endung wird \".vl\" angehängt.\n"
               "--digest schreibt danach den SHA-1-Wert der gespeicherten (verschlüsselten)\n"
               "Bytes, die entschlüsselt wurden, als letzte Zeile auf die Standardfehlerausgabe\n"
               "(40 Hexadezimalziffern); --digest-only gibt nur ihn aus, auf der\n"
               "Standardausgabe. write --expect-digest nimmt ihn. Rolle: Nur lesen.\n";
    case CliCommand::Import:
        // Import only creates and write only replaces, and each text sends the reader to that
        // division. The description of how DATEI is read also serves write, which refers back to
        // it.
        return "Aufruf: zettelhort-cli import [OPTIONEN] DATEI [NAME] [--raw] [--delete]\n"
               "\n"
               "Verschlüsselt die Textdatei DATEI (UTF-8, mit --raw Windows-1252-Bytes) als\n"
               "Dokument NAME.vl ins Datenverzeichnis; ohne NAME heißt es wie DATEI, mit der\n"
               "Endung \".vl\" statt der eigenen. Ein vorhandenes Dokument wird nie\n"
               "überschrieben. --delete löscht DATEI, sobald das Dokument ganz geschrieben ist.\n"
               "Rolle: Autor.\n";
    case CliCommand::Write:
        // The "-" here is the value of kStandardInputSource. The text follows the password lines
        // on the same stream, so with --password-stdin the passwords have to come first. The value
        // for --expect-digest is the 40 digits that show prints; ParseDigest takes them in either
        // case.
        return "Aufruf: zettelhort-cli write [OPTIONEN] DATEI NAME [--raw] [--expect-digest SHA1]\n"
               "\n"
               "Ersetzt den Text des vorhandenen Dokuments NAME durch die Textdatei DATEI,\n"
               "gelesen wie bei import (UTF-8, mit --raw Windows-1252-Bytes). DATEI \"-\" liest\n"
               "den Text von der Standardeingabe, nach den Passwortzeilen. NAME liegt immer\n"
               "im Datenverzeichnis; ohne Endung wird \".vl\" angehängt. Ein fehlendes Dokument\n"
               "legt import an. Gespeichert wird wie im Programm: nicht, solange jemand das\n"
               "Dokument bearbeitet, und nie über eine Fassung, die während des Befehls\n"
               "anderswo geschrieben wurde; die ersetzte Fassung kommt in den Ordner\n"
               "\"Sicherung\". --expect-digest schreibt nur, solange das Dokument noch die\n"
               "Fassung mit diesem SHA-1-Wert ist (show --digest); sonst Exit-Code 1.\n"
               "Rolle: Autor.\n";
    case CliCommand::Entry:
        // Numbers are not lasting names, which is why rename and remove demand --caption. With
        // entries 1 to 5, removing 2 moves entry 5 to number 2; a second "remove B 2" with the old
        // caption then ends with exit code 1, as long as the moved entry is called something else.
        return "Aufruf: zettelhort-cli entry [OPTIONEN] add ÜBERSCHRIFT BESCHREIBUNG DOKUMENT\n"
               "       zettelhort-cli entry [OPTIONEN] rename ÜBERSCHRIFT NUMMER NEU --caption ALT\n"
               "       zettelhort-cli entry [OPTIONEN] remove ÜBERSCHRIFT NUMMER --caption ALT\n"
               "\n"
               "Ändert die Einträge des Katalogs wie der Katalog-Editor. add legt einen Eintrag\n"
               "an und gibt seine Nummer aus; sie gilt bis zum nächsten Löschen in dieser\n"
               "Überschrift (beim Löschen rückt der letzte Eintrag in die Lücke). rename gibt\n"
               "dem Eintrag NUMMER die Beschreibung NEU, remove löscht ihn; beide nur, solange\n"
               "er noch die Beschreibung ALT trägt, sonst Exit-Code 1. ÜBERSCHRIFT ist ein\n"
               "Buchstabe A bis Z oder die Beschreibung genau einer Überschrift; tree --numbers\n"
               "zeigt Buchstaben und Nummern. DOKUMENT wird gespeichert, wie es dasteht (ein\n"
               "Name oder ein Muster mit \"*\"). Jede Änderung legt zuvor eine Sicherung des\n"
               "Katalogs an. Rolle: Autor.\n";
    case CliCommand::Heading:
        // A heading is addressed as in entry, by letter or by a description that fits exactly one
        // heading, so the wording in both texts should stay the same. Letters A to Z allow 26
        // headings, and add fails after that.
        return "Aufruf: zettelhort-cli heading [OPTIONEN] add BESCHREIBUNG\n"
               "       zettelhort-cli heading [OPTIONEN] rename ÜBERSCHRIFT NEU\n"
               "       zettelhort-cli heading [OPTIONEN] remove ÜBERSCHRIFT [--yes]\n"
               "\n"
               "Ändert die Überschriften des Katalogs wie der Katalog-Editor. add legt eine\n"
               "Überschrift an und gibt ihren Buchstaben aus (Exit-Code 1, wenn A bis Z\n"
               "vergeben sind). remove löscht die Überschrift mit allen ihren Einträgen; es\n"
               "fragt am Terminal nach, ohne Terminal braucht es --yes. ÜBERSCHRIFT ist ein\n"
               "Buchstabe A bis Z oder die Beschreibung genau einer Überschrift. Jede Änderung\n"
               "legt zuvor eine Sicherung des Katalogs an. Rolle: Autor.\n";
    case CliCommand::Resolve:
        // The call line shows the two --keep options without brackets, since one of them has to be
        // chosen. Whichever is chosen, the text promises that the losing version goes to the
        // backup folder before the copy is gone, where backups and restore find it.
        return "Aufruf: zettelhort-cli resolve [OPTIONEN] KONFLIKTKOPIE --keep-copy|--keep-original\n"
               "\n"
               "Löst eine Konfliktkopie auf, die ein Sync-Programm neben ein Dokument oder den\n"
               "Katalog gelegt hat (tree und search zeigen sie mit \"Konfliktkopie vom …\").\n"
               "--keep-copy übernimmt die Fassung der Kopie, --keep-original behält die des\n"
               "Originals. Die andere Fassung kommt in den Ordner \"Sicherung\", als Sicherung\n"
               "des Originals (backups, restore); danach ist die Kopie gelöscht. Nicht, solange\n"
               "jemand das Dokument bearbeitet. KONFLIKTKOPIE ist ein Dateiname im\n"
               "Datenverzeichnis. Rolle: Autor.\n";
    case CliCommand::Passwd:
        // Four lines here against three for init: the current administrator password for the login
        // comes first, then the new ones. The texts of unprotect and rekey refer to this order
        // instead of repeating it.
        return "Aufruf: zettelhort-cli passwd [OPTIONEN]\n"
               "\n"
               "Setzt die drei Passwörter neu (am Terminal jedes zweimal). Die\n"
               "Verschlüsselungs-Sequenz bleibt, jedes Dokument bleibt lesbar.\n"
               "Mit --password-stdin: vier Zeilen, das Administrator-Passwort zur Anmeldung,\n"
               "dann Lesen, Autor, Admin. Eine geschützte Schlüsseldatei bleibt geschützt.\n"
               "Rolle: Administrator.\n";
    case CliCommand::Protect:
        // The closing warning matters to users: the command deletes the unprotected backups in the
        // backup folder, but copies kept elsewhere still give away the sequence and passwords, and
        // only the user can delete those.
        return "Aufruf: zettelhort-cli protect [OPTIONEN]\n"
               "\n"
               "Schreibt die Schlüsseldatei geschützt: die Verschlüsselungs-Sequenz nur noch\n"
               "mit jedem der drei Passwörter verschlüsselt, die Passwörter selbst gar nicht.\n"
               "Ohne ein Passwort verrät die Datei dann nichts mehr. Dokumente bleiben, wie\n"
               "sie sind. Die ungeschützten Sicherungen im Ordner \"Sicherung\" werden gelöscht;\n"
               "andere Kopien der ungeschützten Datei verraten weiter alles: löschen Sie sie.\n"
               "Fragt das Administrator-Passwort. Rolle: Administrator.\n";
    case CliCommand::Unprotect:
        // The passwords have to be entered again because a protected key file does not contain
        // them, as the text of protect explains. Without a terminal nobody can confirm, hence
        // --yes.
        return "Aufruf: zettelhort-cli unprotect [OPTIONEN] [--yes]\n"
               "\n"
               "Schreibt eine geschützte Schlüsseldatei wieder ungeschützt. Fragt das\n"
               "Administrator-Passwort, dann die drei zu speichernden Passwörter (wie passwd)\n"
               "und am Terminal eine Bestätigung; ohne Terminal nur mit --yes.\n"
               "Mit --password-stdin: vier Zeilen wie bei passwd. Rolle: Administrator.\n";
    case CliCommand::Search:
        // The output is meant to be split at tabs into four fields: entry, document, line number,
        // line. A hit in a title keeps the two empty middle fields, so the fourth field is the
        // line in both cases. Exit code 1 stands for no hit and for an error alike; only the
        // message tells them apart.
        return "Aufruf: zettelhort-cli search [OPTIONEN] TEXT\n"
               "\n"
               "Sucht TEXT in den Titeln der Einträge und in jedem Dokument, das die Übersicht\n"
               "nennt (Muster mit \"*\" wie im Hauptfenster), ohne Rücksicht auf Groß- und\n"
               "Kleinschreibung. Gibt jede gefundene Zeile einmal aus: Eintrag, Dokument,\n"
               "Zeilennummer und Zeile, durch Tabulatoren getrennt (bei einem Treffer im Titel\n"
               "sind Dokument und Nummer leer). Fehlende oder nicht lesbare Dokumente werden\n"
               "übersprungen und auf der Standardfehlerausgabe gezählt.\n"
               "Exit-Code 0: gefunden, 1: nichts gefunden (oder ein Fehler mit Meldung).\n"
               "Rolle: Nur lesen.\n";
    case CliCommand::Backups:
        // The names in the third column are what restore accepts as SICHERUNG, so the two texts
        // belong together.
        return "Aufruf: zettelhort-cli backups [OPTIONEN] [NAME]\n"
               "\n"
               "Listet die Sicherungen im Ordner \"Sicherung\" des Datenverzeichnisses und\n"
               "des Programmordners, je Datei die älteste zuerst: Datei, Zeitpunkt, Name der\n"
               "Sicherung. NAME zeigt nur die einer Datei (ohne Endung wird \".vl\" angehängt).\n"
               "Rolle: Nur lesen.\n";
    case CliCommand::Restore:
        // The only command here whose role depends on its argument: author for other files,
        // administrator for the key file.
        return "Aufruf: zettelhort-cli restore [OPTIONEN] SICHERUNG\n"
               "\n"
               "Stellt eine Datei Byte für Byte aus der Sicherung wieder her; von der\n"
               "ersetzten Datei wird zuvor selbst eine Sicherung angelegt. SICHERUNG ist ein\n"
               "Name, wie backups ihn zeigt, oder ein Pfad. Ein Dokument, das gerade\n"
               "bearbeitet wird, bleibt unverändert. Rolle: Autor, für die Schlüsseldatei\n"
               "Administrator.\n";
    case CliCommand::Rekey:
        // The scope listed here tells users what stays readable after the key changes. Documents
        // that cannot be read are left as they are, and program folders elsewhere need the new key
        // file copied by hand, or they no longer fit the data directory.
        return "Aufruf: zettelhort-cli rekey [OPTIONEN] [--yes]\n"
               "\n"
               "Erneuert den Schlüssel: eine neue Verschlüsselungs-Sequenz, drei neue Passwörter\n"
               "(wie bei passwd) und jedes lesbare Dokument neu verschlüsselt: die der Übersicht,\n"
               "jedes *.vl im Datenverzeichnis, im Programmordner und darunter, und ihre\n"
               "Sicherungen. Nennt vorher die Ordner und die Dokumente, die sich nicht lesen\n"
               "lassen (sie bleiben, wie sie sind), und fragt am Terminal nach einer\n"
               "Bestätigung; ohne Terminal nur mit --yes. Alte Sicherungen der Schlüsseldatei\n"
               "werden gelöscht. Die neue Schlüsseldatei muss danach in jeden Programmordner\n"
               "kopiert werden, der dieses Datenverzeichnis benutzt.\n"
               "Mit --password-stdin: vier Zeilen wie bei passwd. Rolle: Administrator.\n";
    case CliCommand::Generate:
        // The lower bound of 4 for --length follows from the rule before it: upper case, lower
        // case, digits and special characters are four groups, and each must appear at least once.
        // The call line has no [OPTIONEN] and no role is named, as the command works without a
        // login.
        return "Aufruf: zettelhort-cli generate [--length N] [--words N] [--no-lookalikes] [--count N]\n"
               "\n"
               "Gibt neue Passwörter aus, eines je Zeile, mit Groß- und Kleinbuchstaben, Ziffern\n"
               "und Sonderzeichen (jede Gruppe mindestens einmal); --length N Zeichen (4 bis\n"
               "128, sonst 20). --no-lookalikes lässt 0 O 1 l I weg. --words N gibt statt dessen\n"
               "eine Passphrase aus N Wörtern (1 bis 20) der deutschen Wortliste aus, durch \"-\"\n"
               "getrennt. --count N: so viele (1 bis 1000, sonst 1). Die Entropie steht auf der\n"
               "Standardfehlerausgabe. Ohne Anmeldung: es wird nichts Geheimes gelesen.\n";
    // Leaves the switch for the list of commands below, which any value without a case of its own
    // reaches too.
    case CliCommand::None: break;
    }
    // A new command needs a line here as well as a case above. Descriptions start at column 24;
    // where the call is too long for that, as with resolve or entry, two spaces follow it instead.
    return "Aufruf: zettelhort-cli [OPTIONEN] BEFEHL [ARGUMENTE]\n"
           "\n"
           "Befehle:\n"
           "  init                  Schlüsseldatei anlegen, die drei Passwörter setzen\n"
           "  tree                  Übersicht mit den Dokumenten jedes Eintrags\n"
           "  show DOKUMENT         Dokument entschlüsselt ausgeben\n"
           "  search TEXT           TEXT in allen Dokumenten und Einträgen suchen\n"
           "  import DATEI [NAME]   Textdatei als Dokument verschlüsseln\n"
           "  write DATEI NAME      Text eines Dokuments durch eine Textdatei ersetzen\n"
           "  entry add|rename|remove  Einträge des Katalogs ändern\n"
           "  heading add|rename|remove  Überschriften des Katalogs ändern\n"
           "  resolve KONFLIKTKOPIE  Konfliktkopie eines Sync-Programms auflösen\n"
           "  passwd                die drei Passwörter ändern\n"
           "  protect               Schlüsseldatei geschützt schreiben\n"
           "  unprotect             Schlüsseldatei wieder ungeschützt schreiben\n"
           "  backups [NAME]        Sicherungen auflisten\n"
           "  restore SICHERUNG     eine Datei aus ihrer Sicherung wiederherstellen\n"
           "  rekey                 Schlüssel erneuern, alle Dokumente neu verschlüsseln\n"
           "  generate              neue Passwörter oder Passphrasen erzeugen\n"
           "\n"
           "zettelhort-cli BEFEHL --help zeigt die Hilfe zum Befehl.\n";
}

}  // namespace

QString UsageText(CliCommand command)
{
    // fromUtf8 is needed for the umlauts, as fromLatin1 would turn each "Ü" into two characters.
    // The single newlines between the parts show as blank lines, because the part before each
    // already ends its last line.
    return QString::fromUtf8(Body(command)) + u'\n' + QString::fromUtf8(kCommonOptions) + u'\n' +
        QString::fromUtf8(kExitCodes);
}

}  // namespace zh::cli
