#include "cli/usage.h"

namespace zh::cli {

namespace {

const char* const kCommonOptions =
    "Optionen für jeden Befehl:\n"
    "  --program-dir ORDNER  Programmordner mit zettelhort.ini und zettelhort.ovl\n"
    "                        (sonst der Ordner von zettelhort-cli)\n"
    "  --data-dir ORDNER     Datenverzeichnis (sonst wie im Programm aus zettelhort.ini)\n"
    "  --password-stdin      Passwörter zeilenweise von der Standardeingabe lesen\n"
    "                        (sonst am Terminal ohne Echo)\n"
    "  --help                diese Hilfe\n"
    "  --version             Version anzeigen\n";

const char* const kExitCodes = "Exit-Codes: 0 erledigt, 1 Fehler, 2 falscher Aufruf,\n"
                               "            3 falsches Passwort oder Rolle zu niedrig\n";

const char* Body(CliCommand command)
{
    switch (command) {
    case CliCommand::Init:
        return "Aufruf: zettelhort-cli init [OPTIONEN] [--protected]\n"
               "\n"
               "Erster Start: fragt das Lese-, das Autor- und das Administrator-Passwort\n"
               "(am Terminal jedes zweimal) und schreibt die Schlüsseldatei zettelhort.ovl\n"
               "mit einer neuen Verschlüsselungs-Sequenz. Gibt es die Schlüsseldatei schon,\n"
               "wird nichts geschrieben. Mit --password-stdin: drei Zeilen, in der Reihenfolge\n"
               "Lesen, Autor, Admin. --protected schreibt sie gleich geschützt (wie protect).\n";
    case CliCommand::Tree:
        return "Aufruf: zettelhort-cli tree [OPTIONEN]\n"
               "\n"
               "Zeigt die Übersicht wie das Hauptfenster: Überschriften und Einträge sortiert,\n"
               "unter jedem Eintrag die Dateinamen seiner Dokumente (Muster mit \"*\" werden\n"
               "im Datenverzeichnis gesucht). Rolle: Nur lesen.\n";
    case CliCommand::Show:
        return "Aufruf: zettelhort-cli show [OPTIONEN] DOKUMENT [--raw]\n"
               "\n"
               "Gibt das entschlüsselte Dokument auf der Standardausgabe aus, in UTF-8,\n"
               "oder mit --raw die gespeicherten Windows-1252-Bytes. DOKUMENT wird zuerst im\n"
               "Datenverzeichnis gesucht, dann als Pfad; ohne Endung wird \".vl\" angehängt.\n"
               "Rolle: Nur lesen.\n";
    case CliCommand::Import:
        return "Aufruf: zettelhort-cli import [OPTIONEN] DATEI [NAME] [--raw] [--delete]\n"
               "\n"
               "Verschlüsselt die Textdatei DATEI (UTF-8, mit --raw Windows-1252-Bytes) als\n"
               "Dokument NAME.vl ins Datenverzeichnis; ohne NAME heißt es wie DATEI, mit der\n"
               "Endung \".vl\" statt der eigenen. Ein vorhandenes Dokument wird nie\n"
               "überschrieben. --delete löscht DATEI, sobald das Dokument ganz geschrieben ist.\n"
               "Rolle: Autor.\n";
    case CliCommand::Passwd:
        return "Aufruf: zettelhort-cli passwd [OPTIONEN]\n"
               "\n"
               "Setzt die drei Passwörter neu (am Terminal jedes zweimal). Die\n"
               "Verschlüsselungs-Sequenz bleibt, jedes Dokument bleibt lesbar.\n"
               "Mit --password-stdin: vier Zeilen, das Administrator-Passwort zur Anmeldung,\n"
               "dann Lesen, Autor, Admin. Eine geschützte Schlüsseldatei bleibt geschützt.\n"
               "Rolle: Administrator.\n";
    case CliCommand::Protect:
        return "Aufruf: zettelhort-cli protect [OPTIONEN]\n"
               "\n"
               "Schreibt die Schlüsseldatei geschützt: die Verschlüsselungs-Sequenz nur noch\n"
               "mit jedem der drei Passwörter verschlüsselt, die Passwörter selbst gar nicht.\n"
               "Ohne ein Passwort verrät die Datei dann nichts mehr. Dokumente bleiben, wie\n"
               "sie sind. Die ungeschützten Sicherungen im Ordner \"Sicherung\" werden gelöscht;\n"
               "andere Kopien der ungeschützten Datei verraten weiter alles: löschen Sie sie.\n"
               "Fragt das Administrator-Passwort. Rolle: Administrator.\n";
    case CliCommand::Unprotect:
        return "Aufruf: zettelhort-cli unprotect [OPTIONEN] [--yes]\n"
               "\n"
               "Schreibt eine geschützte Schlüsseldatei wieder ungeschützt. Fragt das\n"
               "Administrator-Passwort, dann die drei zu speichernden Passwörter (wie passwd)\n"
               "und am Terminal eine Bestätigung; ohne Terminal nur mit --yes.\n"
               "Mit --password-stdin: vier Zeilen wie bei passwd. Rolle: Administrator.\n";
    case CliCommand::Search:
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
        return "Aufruf: zettelhort-cli backups [OPTIONEN] [NAME]\n"
               "\n"
               "Listet die Sicherungen im Ordner \"Sicherung\" des Datenverzeichnisses und\n"
               "des Programmordners, je Datei die älteste zuerst: Datei, Zeitpunkt, Name der\n"
               "Sicherung. NAME zeigt nur die einer Datei (ohne Endung wird \".vl\" angehängt).\n"
               "Rolle: Nur lesen.\n";
    case CliCommand::Restore:
        return "Aufruf: zettelhort-cli restore [OPTIONEN] SICHERUNG\n"
               "\n"
               "Stellt eine Datei Byte für Byte aus der Sicherung wieder her; von der\n"
               "ersetzten Datei wird zuvor selbst eine Sicherung angelegt. SICHERUNG ist ein\n"
               "Name, wie backups ihn zeigt, oder ein Pfad. Ein Dokument, das gerade\n"
               "bearbeitet wird, bleibt unverändert. Rolle: Autor, für die Schlüsseldatei\n"
               "Administrator.\n";
    case CliCommand::Rekey:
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
    case CliCommand::None: break;
    }
    return "Aufruf: zettelhort-cli [OPTIONEN] BEFEHL [ARGUMENTE]\n"
           "\n"
           "Befehle:\n"
           "  init                  Schlüsseldatei anlegen, die drei Passwörter setzen\n"
           "  tree                  Übersicht mit den Dokumenten jedes Eintrags\n"
           "  show DOKUMENT         Dokument entschlüsselt ausgeben\n"
           "  search TEXT           TEXT in allen Dokumenten und Einträgen suchen\n"
           "  import DATEI [NAME]   Textdatei als Dokument verschlüsseln\n"
           "  passwd                die drei Passwörter ändern\n"
           "  protect               Schlüsseldatei geschützt schreiben\n"
           "  unprotect             Schlüsseldatei wieder ungeschützt schreiben\n"
           "  backups [NAME]        Sicherungen auflisten\n"
           "  restore SICHERUNG     eine Datei aus ihrer Sicherung wiederherstellen\n"
           "  rekey                 Schlüssel erneuern, alle Dokumente neu verschlüsseln\n"
           "\n"
           "zettelhort-cli BEFEHL --help zeigt die Hilfe zum Befehl.\n";
}

}  // namespace

QString UsageText(CliCommand command)
{
    return QString::fromUtf8(Body(command)) + u'\n' + QString::fromUtf8(kCommonOptions) + u'\n' +
        QString::fromUtf8(kExitCodes);
}

}  // namespace zh::cli
