/*
 * Describes the command line as constant tables and answers questions about them: which command or
 * option a word names, what a synopsis line looks like, which options a command takes and which
 * role it needs. Commands, options and operands are tied together only by spelling: a command row
 * holds short usage strings such as "DATEI [NAME]" or "[--raw] [--delete]", which are split into
 * words, freed of brackets and looked up by name in the other tables. A new option therefore needs
 * both its own row and its name in a command's or action's usage string. The lookups hand out
 * pointers and views into these tables, so callers own nothing and must not free anything.
 */
#include "cli/command_table.h"

#include "cli/cli_error.h"
#include "cli/commands.h"

#include <array>

namespace zh::cli {

namespace {

// Turns a command that returns nothing into a function with an exit code, so that it fits the same
// table column as Search. The command is a template argument, not a stored value: Done<RunShow>
// and Done<RunImport> are two ordinary functions whose addresses can stand in a row.
template <void (*Run)(CommandContext&)>
int Done(CommandContext& context)
{
    // A command reports failure by throwing, as RunShow does with CliError for a document it
    // cannot find. The exception passes through here, so Done is returned only when the command
    // came back normally.
    Run(context);
    return ExitCode::Done;
}

// Search has its own adapter because its result has two normal outcomes. RunSearch gives false
// without throwing when there is no hit, and also when the text holds a character that
// Windows-1252 lacks; both become NothingFound. Errors still leave as exceptions.
int Search(CommandContext& context)
{
    return RunSearch(context) ? ExitCode::Done : ExitCode::NothingFound;
}

// A row holds the name, the placeholder for its value, a phrase for that value, the help text and
// two pointers to members of Arguments. Exactly one of the two is set: the first for a switch, the
// second for an option with a value, and only the latter has a placeholder. The array size is
// written out, so it must be changed together with the rows: too many rows do not compile, too few
// leave rows without a name at the end.
const std::array<OptionRow, 6> kCommonOptions{{
    {"--program-dir", "ORDNER", "einen Ordner",
     "Programmordner mit zettelhort.ini und zettelhort.ovl (sonst der Ordner von zettelhort-cli)", nullptr,
     &Arguments::programDir},
    {"--data-dir", "ORDNER", "einen Ordner", "Datenverzeichnis (sonst wie im Programm aus zettelhort.ini)",
     nullptr, &Arguments::dataDir},
    {"--password-stdin", nullptr, nullptr,
     "Passwörter zeilenweise von der Standardeingabe lesen (sonst am Terminal ohne Echo)",
     &Arguments::passwordStdin, nullptr},
    {"--help", nullptr, nullptr, "diese Hilfe", &Arguments::help, nullptr},
    {"-h", nullptr, nullptr, nullptr, &Arguments::help, nullptr},  // no help: not shown, the short --help
    {"--version", nullptr, nullptr, "Version anzeigen", &Arguments::version, nullptr},
}};

// The order here is the order in which OptionsOf returns a command's options, whatever the order
// in its usage string: convert names "--format [--yes]" but gets --yes first. A name must not
// repeat one from kCommonOptions, because FindOption looks there first and would never reach this
// row. Limits such as 4 to 128 are help text only; nothing in these tables enforces them.
const std::array<OptionRow, 16> kCommandOptions{{
    {"--protected", nullptr, nullptr, "die Schlüsseldatei gleich geschützt schreiben",
     &Arguments::protectedFormat, nullptr},
    {"--numbers", nullptr, nullptr, "Buchstaben der Überschriften und Nummern der Einträge zeigen",
     &Arguments::numbers, nullptr},
    {"--raw", nullptr, nullptr, "Windows-1252-Bytes statt UTF-8", &Arguments::raw, nullptr},
    {"--digest", nullptr, nullptr,
     "danach den SHA-1-Wert der gespeicherten Bytes auf die Standardfehlerausgabe", &Arguments::digest,
     nullptr},
    {"--digest-only", nullptr, nullptr, "nur den SHA-1-Wert der gespeicherten Bytes ausgeben",
     &Arguments::digestOnly, nullptr},
    {"--delete", nullptr, nullptr, "die Textdatei löschen, sobald das Dokument geschrieben ist",
     &Arguments::deleteSource, nullptr},
    {"--expect-digest", "SHA1", "einen SHA-1-Wert", "nur schreiben, solange das Dokument diese Fassung ist",
     nullptr, &Arguments::expectDigest},
    {"--caption", "ALT", "die bisherige Beschreibung", "die bisherige Beschreibung des Eintrags", nullptr,
     &Arguments::expectedCaption},
    {"--yes", nullptr, nullptr, "ohne Rückfrage, auch ohne Terminal", &Arguments::yes, nullptr},
    {"--keep-copy", nullptr, nullptr, "die Fassung der Konfliktkopie übernehmen", &Arguments::keepCopy,
     nullptr},
    {"--keep-original", nullptr, nullptr, "die Fassung des Originals behalten", &Arguments::keepOriginal,
     nullptr},
    {"--length", "N", "eine Zahl", "so viele Zeichen (4 bis 128, sonst 20)", nullptr, &Arguments::length},
    {"--words", "N", "eine Zahl", "eine Passphrase aus N Wörtern (1 bis 20)", nullptr, &Arguments::words},
    {"--no-lookalikes", nullptr, nullptr, "ohne die ähnlichen Zeichen 0 O 1 l I", &Arguments::noLookalikes,
     nullptr},
    {"--count", "N", "eine Zahl", "so viele Passwörter (1 bis 1000, sonst 1)", nullptr, &Arguments::count},
    {"--format", "1|2", "1 oder 2", "2: Dokumente versiegelt, 1: ohne Siegel", nullptr, &Arguments::format},
}};

// Each action brings its own operands and options, split by the same rules as those of a command.
// "--caption" stands without brackets, so the synopsis shows it as required: "entry [OPTIONEN]
// rename ÜBERSCHRIFT NUMMER NEU --caption ALT".
const std::array<ActionRow, 3> kEntryActions{{
    {"add", CatalogueAction::Add, "ÜBERSCHRIFT BESCHREIBUNG DOKUMENT", ""},
    {"rename", CatalogueAction::Rename, "ÜBERSCHRIFT NUMMER NEU", "--caption"},
    {"remove", CatalogueAction::Remove, "ÜBERSCHRIFT NUMMER", "--caption"},
}};

// Only remove names --yes, in brackets and so as optional. An empty string means that the action
// has no options of its own; UsageWords turns it into an empty list.
const std::array<ActionRow, 3> kHeadingActions{{
    {"add", CatalogueAction::Add, "BESCHREIBUNG", ""},
    {"rename", CatalogueAction::Rename, "ÜBERSCHRIFT NEU", ""},
    {"remove", CatalogueAction::Remove, "ÜBERSCHRIFT", "[--yes]"},
}};

// In the order of the overview.
const std::array<CommandRow, 17> kCommands{{
    {"init",
     "Schlüsseldatei anlegen, die drei Passwörter setzen",
     "",
     "[--protected]",
     AccessRole::None,
     nullptr,
     "Erster Start: fragt das Lese-, das Autor- und das Administrator-Passwort\n"
     "(am Terminal jedes zweimal) und schreibt die Schlüsseldatei zettelhort.ovl\n"
     "mit einer neuen Verschlüsselungs-Sequenz. Gibt es die Schlüsseldatei schon,\n"
     "wird nichts geschrieben. Mit --password-stdin: drei Zeilen, in der Reihenfolge\n"
     "Lesen, Autor, Admin. --protected schreibt sie gleich geschützt (wie protect).\n",
     Done<RunInit>,
     {}},
    {"tree",
     "Übersicht mit den Dokumenten jedes Eintrags",
     "",
     "[--numbers]",
     AccessRole::ReadOnly,
     nullptr,
     "Zeigt die Übersicht wie das Hauptfenster: Überschriften und Einträge sortiert,\n"
     "unter jedem Eintrag die Dateinamen seiner Dokumente (Muster mit \"*\" werden\n"
     "im Datenverzeichnis gesucht). --numbers stellt jeder Überschrift ihren\n"
     "Buchstaben und jedem Eintrag seine Nummer voran (\"B: Banken\", \"  1: Giro\"),\n"
     "wie entry und heading sie nehmen.\n",
     Done<RunTree>,
     {}},
    {"show",
     "Dokument entschlüsselt ausgeben",
     "DOKUMENT",
     "[--raw] [--digest|--digest-only]",
     AccessRole::ReadOnly,
     nullptr,
     "Gibt das entschlüsselte Dokument auf der Standardausgabe aus, in UTF-8,\n"
     "oder mit --raw die gespeicherten Windows-1252-Bytes. DOKUMENT wird zuerst im\n"
     "Datenverzeichnis gesucht, dann als Pfad; ohne Endung wird \".vl\" angehängt.\n"
     "--digest schreibt danach den SHA-1-Wert der gespeicherten (verschlüsselten)\n"
     "Bytes, die entschlüsselt wurden, als letzte Zeile auf die Standardfehlerausgabe\n"
     "(40 Hexadezimalziffern); --digest-only gibt nur ihn aus, auf der\n"
     "Standardausgabe. write --expect-digest nimmt ihn.\n",
     Done<RunShow>,
     {}},
    {"search",
     "TEXT in allen Dokumenten und Einträgen suchen",
     "TEXT",
     "",
     AccessRole::ReadOnly,
     nullptr,
     "Sucht TEXT in den Titeln der Einträge und in jedem Dokument, das die Übersicht\n"
     "nennt (Muster mit \"*\" wie im Hauptfenster), ohne Rücksicht auf Groß- und\n"
     "Kleinschreibung. Gibt jede gefundene Zeile einmal aus: Eintrag, Dokument,\n"
     "Zeilennummer und Zeile, durch Tabulatoren getrennt (bei einem Treffer im Titel\n"
     "sind Dokument und Nummer leer). Fehlende oder nicht lesbare Dokumente werden\n"
     "übersprungen und auf der Standardfehlerausgabe gezählt.\n"
     "Exit-Code 0: gefunden, 1: nichts gefunden (oder ein Fehler mit Meldung).\n",
     Search,
     {}},
    {"import",
     "Textdatei als Dokument verschlüsseln",
     "DATEI [NAME]",
     "[--raw] [--delete]",
     AccessRole::Author,
     nullptr,
     "Verschlüsselt die Textdatei DATEI (UTF-8, mit --raw Windows-1252-Bytes) als\n"
     "Dokument NAME.vl ins Datenverzeichnis; ohne NAME heißt es wie DATEI, mit der\n"
     "Endung \".vl\" statt der eigenen. Ein vorhandenes Dokument wird nie\n"
     "überschrieben. --delete löscht DATEI, sobald das Dokument ganz geschrieben ist.\n",
     Done<RunImport>,
     {}},
    {"write",
     "Text eines Dokuments durch eine Textdatei ersetzen",
     "DATEI NAME",
     "[--raw] [--expect-digest]",
     AccessRole::Author,
     nullptr,
     "Ersetzt den Text des vorhandenen Dokuments NAME durch die Textdatei DATEI,\n"
     "gelesen wie bei import (UTF-8, mit --raw Windows-1252-Bytes). DATEI \"-\" liest\n"
     "den Text von der Standardeingabe, nach den Passwortzeilen. NAME liegt immer\n"
     "im Datenverzeichnis; ohne Endung wird \".vl\" angehängt. Ein fehlendes Dokument\n"
     "legt import an. Gespeichert wird wie im Programm: nicht, solange jemand das\n"
     "Dokument bearbeitet, und nie über eine Fassung, die während des Befehls\n"
     "anderswo geschrieben wurde; die ersetzte Fassung kommt in den Ordner\n"
     "\"Sicherung\". --expect-digest schreibt nur, solange das Dokument noch die\n"
     "Fassung mit diesem SHA-1-Wert ist (show --digest); sonst Exit-Code 1.\n",
     Done<RunWrite>,
     {}},
    {"entry", "Einträge des Katalogs ändern", "", "", AccessRole::Author, nullptr,
     "Ändert die Einträge des Katalogs wie der Katalog-Editor. add legt einen Eintrag\n"
     "an und gibt seine Nummer aus; sie gilt bis zum nächsten Löschen in dieser\n"
     "Überschrift (beim Löschen rückt der letzte Eintrag in die Lücke). rename gibt\n"
     "dem Eintrag NUMMER die Beschreibung NEU, remove löscht ihn; beide nur, solange\n"
     "er noch die Beschreibung ALT trägt, sonst Exit-Code 1. ÜBERSCHRIFT ist ein\n"
     "Buchstabe A bis Z oder die Beschreibung genau einer Überschrift; tree --numbers\n"
     "zeigt Buchstaben und Nummern. DOKUMENT wird gespeichert, wie es dasteht (ein\n"
     "Name oder ein Muster mit \"*\"). Jede Änderung legt zuvor eine Sicherung des\n"
     "Katalogs an.\n",
     Done<RunEntry>, kEntryActions},
    {"heading", "Überschriften des Katalogs ändern", "", "", AccessRole::Author, nullptr,
     "Ändert die Überschriften des Katalogs wie der Katalog-Editor. add legt eine\n"
     "Überschrift an und gibt ihren Buchstaben aus (Exit-Code 1, wenn A bis Z\n"
     "vergeben sind). remove löscht die Überschrift mit allen ihren Einträgen; es\n"
     "fragt am Terminal nach, ohne Terminal braucht es --yes. ÜBERSCHRIFT ist ein\n"
     "Buchstabe A bis Z oder die Beschreibung genau einer Überschrift. Jede Änderung\n"
     "legt zuvor eine Sicherung des Katalogs an.\n",
     Done<RunHeading>, kHeadingActions},
    {"resolve",
     "Konfliktkopie eines Sync-Programms auflösen",
     "KONFLIKTKOPIE",
     "--keep-copy|--keep-original",
     AccessRole::Author,
     nullptr,
     "Löst eine Konfliktkopie auf, die ein Sync-Programm neben ein Dokument oder den\n"
     "Katalog gelegt hat (tree und search zeigen sie mit \"Konfliktkopie vom …\").\n"
     "--keep-copy übernimmt die Fassung der Kopie, --keep-original behält die des\n"
     "Originals. Die andere Fassung kommt in den Ordner \"Sicherung\", als Sicherung\n"
     "des Originals (backups, restore); danach ist die Kopie gelöscht. Nicht, solange\n"
     "jemand das Dokument bearbeitet. KONFLIKTKOPIE ist ein Dateiname im\n"
     "Datenverzeichnis.\n",
     Done<RunResolve>,
     {}},
    {"passwd",
     "die drei Passwörter ändern",
     "",
     "",
     AccessRole::Administrator,
     nullptr,
     "Setzt die drei Passwörter neu (am Terminal jedes zweimal). Die\n"
     "Verschlüsselungs-Sequenz bleibt, jedes Dokument bleibt lesbar.\n"
     "Mit --password-stdin: vier Zeilen, das Administrator-Passwort zur Anmeldung,\n"
     "dann Lesen, Autor, Admin. Eine geschützte Schlüsseldatei bleibt geschützt.\n",
     Done<RunPasswd>,
     {}},
    {"protect",
     "Schlüsseldatei geschützt schreiben",
     "",
     "",
     AccessRole::Administrator,
     nullptr,
     "Schreibt die Schlüsseldatei geschützt: die Verschlüsselungs-Sequenz nur noch\n"
     "mit jedem der drei Passwörter verschlüsselt, die Passwörter selbst gar nicht.\n"
     "Ohne ein Passwort verrät die Datei dann nichts mehr. Dokumente bleiben, wie\n"
     "sie sind. Die ungeschützten Sicherungen im Ordner \"Sicherung\" werden gelöscht;\n"
     "andere Kopien der ungeschützten Datei verraten weiter alles: löschen Sie sie.\n"
     "Fragt das Administrator-Passwort.\n",
     Done<RunProtect>,
     {}},
    {"unprotect",
     "Schlüsseldatei wieder ungeschützt schreiben",
     "",
     "[--yes]",
     AccessRole::Administrator,
     nullptr,
     "Schreibt eine geschützte Schlüsseldatei wieder ungeschützt. Fragt das\n"
     "Administrator-Passwort, dann die drei zu speichernden Passwörter (wie passwd)\n"
     "und am Terminal eine Bestätigung; ohne Terminal nur mit --yes.\n"
     "Mit --password-stdin: vier Zeilen wie bei passwd.\n",
     Done<RunUnprotect>,
     {}},
    {"backups",
     "Sicherungen auflisten",
     "[NAME]",
     "",
     AccessRole::ReadOnly,
     nullptr,
     "Listet die Sicherungen im Ordner \"Sicherung\" des Datenverzeichnisses und\n"
     "des Programmordners, je Datei die älteste zuerst: Datei, Zeitpunkt, Name der\n"
     "Sicherung. NAME zeigt nur die einer Datei (ohne Endung wird \".vl\" angehängt).\n",
     Done<RunBackups>,
     {}},
    {"restore",
     "eine Datei aus ihrer Sicherung wiederherstellen",
     "SICHERUNG",
     "",
     AccessRole::Author,
     "für die Schlüsseldatei Administrator",
     "Stellt eine Datei Byte für Byte aus der Sicherung wieder her; von der\n"
     "ersetzten Datei wird zuvor selbst eine Sicherung angelegt. SICHERUNG ist ein\n"
     "Name, wie backups ihn zeigt, oder ein Pfad. Ein Dokument, das gerade\n"
     "bearbeitet wird, bleibt unverändert.\n",
     Done<RunRestore>,
     {}},
    {"rekey",
     "Schlüssel erneuern, alle Dokumente neu verschlüsseln",
     "",
     "[--yes]",
     AccessRole::Administrator,
     nullptr,
     "Erneuert den Schlüssel: eine neue Verschlüsselungs-Sequenz, drei neue Passwörter\n"
     "(wie bei passwd) und jedes lesbare Dokument neu verschlüsselt: die der Übersicht,\n"
     "jedes *.vl im Datenverzeichnis, im Programmordner und darunter, und ihre\n"
     "Sicherungen. Nennt vorher die Ordner und die Dokumente, die sich nicht lesen\n"
     "lassen (sie bleiben, wie sie sind), und fragt am Terminal nach einer\n"
     "Bestätigung; ohne Terminal nur mit --yes. Alte Sicherungen der Schlüsseldatei\n"
     "werden gelöscht. Versiegelte Dokumente bekommen auch einen neuen\n"
     "Signaturschlüssel: mit dem alten signiert niemand mehr. Die neue Schlüsseldatei\n"
     "muss danach in jeden Programmordner kopiert werden, der dieses\n"
     "Datenverzeichnis benutzt.\n"
     "Mit --password-stdin: vier Zeilen wie bei passwd.\n",
     Done<RunRekey>,
     {}},
    {"convert",
     "Dokumente versiegeln oder das Siegel wieder entfernen",
     "",
     "--format [--yes]",
     AccessRole::Administrator,
     nullptr,
     "--format 2 schreibt jedes lesbare Dokument (dieselben Dateien wie bei rekey,\n"
     "Sicherungen eingeschlossen) versiegelt: verschlüsselt mit Prüfsumme und vom\n"
     "Autor signiert, so dass jede Änderung ohne Autor- oder Administrator-Passwort\n"
     "auffällt. Die Schlüsseldatei muss geschützt sein; sie bekommt Version 2 mit dem\n"
     "Signaturschlüssel. --format 1 schreibt die Dokumente wieder ohne Siegel und die\n"
     "Schlüsseldatei in Version 1. Die Verschlüsselungs-Sequenz und die Passwörter\n"
     "bleiben. Fragt das Administrator-Passwort zur Anmeldung, dann die drei geltenden\n"
     "Passwörter, nennt die Ordner und fragt am Terminal nach einer Bestätigung; ohne\n"
     "Terminal nur mit --yes. Eine Unterbrechung schließt die nächste Anmeldung ab.\n"
     "Die neue Schlüsseldatei muss danach in jeden Programmordner kopiert werden, der\n"
     "dieses Datenverzeichnis benutzt; ältere Versionen des Programms öffnen einen\n"
     "versiegelten Ordner nicht.\n"
     "Mit --password-stdin: vier Zeilen, das Administrator-Passwort zur Anmeldung,\n"
     "dann Lesen, Autor, Admin.\n",
     Done<RunConvert>,
     {}},
    {"generate",
     "neue Passwörter oder Passphrasen erzeugen",
     "",
     "[--length] [--words] [--no-lookalikes] [--count]",
     AccessRole::None,
     nullptr,
     "Gibt neue Passwörter aus, eines je Zeile, mit Groß- und Kleinbuchstaben, Ziffern\n"
     "und Sonderzeichen (jede Gruppe mindestens einmal); --length N Zeichen (4 bis\n"
     "128, sonst 20). --no-lookalikes lässt 0 O 1 l I weg. --words N gibt statt dessen\n"
     "eine Passphrase aus N Wörtern (1 bis 20) der deutschen Wortliste aus, durch \"-\"\n"
     "getrennt. --count N: so viele (1 bis 1000, sonst 1). Die Entropie steht auf der\n"
     "Standardfehlerausgabe. Ohne Anmeldung: es wird nichts Geheimes gelesen.\n",
     nullptr,
     {},
     RunGenerate},
}};

// Gives a placeholder from the usage strings a meaning. The name must be spelled as in the command
// rows but without brackets; a placeholder renamed there and not here silently becomes plain text.
struct OperandRule {
    const char* name;
    OperandKind kind;
    const char* emptyRefusal;  // nullptr: an empty operand is passed on
};

// The operand names with a meaning beyond text; all others are plain text.
constexpr std::array<OperandRule, 5> kOperandRules{{
    {"DOKUMENT", OperandKind::Document, nullptr},
    {"NAME", OperandKind::Document, nullptr},
    {"DATEI", OperandKind::File, nullptr},
    {"KONFLIKTKOPIE", OperandKind::DataFile, nullptr},
    {"TEXT", OperandKind::Text, "Der Suchtext ist leer."},
}};

// Takes the operand as a usage string writes it, brackets included: "[NAME]" is reduced to "NAME"
// and finds the Document rule. With alternatives, only the first name counts. The rule names are
// compared as Latin-1, so they have to stay ASCII; a name with an umlaut in UTF-8 would not match.
const OperandRule* RuleOf(const QString& operand)
{
    for (const OperandRule& rule : kOperandRules)
        if (NamesOf(operand).value(0) == QLatin1String(rule.name))
            return &rule;
    // Null is an ordinary answer, as for "ÜBERSCHRIFT" or "SICHERUNG"; both callers turn it into
    // their default.
    return nullptr;
}

}  // namespace

// The view refers to a table with static lifetime and may be kept. Its order is that of the
// overview, so moving a row moves it for whoever lists the commands from here.
std::span<const CommandRow> CommandTable()
{
    return kCommands;
}

// OptionsOf does not include these rows, so a full list of what a command accepts needs both. The
// row for "-h" has a null help text, which code that prints the rows has to expect.
std::span<const OptionRow> CommonOptions()
{
    return kCommonOptions;
}

// These are the options of all commands together. Whether one of them belongs to a given command
// is known only through OptionsOf.
std::span<const OptionRow> CommandOptions()
{
    return kCommandOptions;
}

// The name must match exactly, case included: "show" is found, "Show" and "sho" are not. An
// unknown name gives null, which the caller has to test before using the row.
const CommandRow* FindCommand(QStringView name)
{
    for (const CommandRow& row : kCommands)
        if (name == QLatin1String(row.name))
            return &row;
    return nullptr;
}

// Expects the name with its dashes and nothing after it: "--length" is found, "--length=8" is not.
// A hit says only that the option exists, not that the command at hand takes it. Null means that
// neither table has it.
const OptionRow* FindOption(QStringView name)
{
    // The braced list copies two views, not the rows, so the address returned from the inner loop
    // points into the table itself and outlives the loop. The test for a null name keeps a row
    // without one from matching an empty search word.
    for (const auto& rows : {CommonOptions(), CommandOptions()})
        for (const OptionRow& row : rows)
            if (row.name && name == QLatin1String(row.name))
                return &row;
    return nullptr;
}

// Splits a usage string at spaces: "DATEI [NAME]" gives "DATEI" and "[NAME]". Empty parts are
// skipped so that "" yields no words at all; otherwise a command without operands would get one
// empty operand. Alternatives must be written without spaces around the bar, or they fall apart
// into separate words. The strings are read as UTF-8 because placeholders such as "ÜBERSCHRIFT"
// are not ASCII.
QStringList UsageWords(const char* form)
{
    return QString::fromUtf8(form).split(u' ', Qt::SkipEmptyParts);
}

// Gives the bare names in one usage word: "[--digest|--digest-only]" becomes "--digest" and
// "--digest-only", and "TEXT" stays a single name. The brackets are lost here, so a caller that
// needs them asks IsOptional about the original word. An empty word gives one empty name, not an
// empty list.
QStringList NamesOf(const QString& word)
{
    // remove() changes the string in place, so it works on a copy and the caller's word keeps its
    // brackets.
    QString bare = word;
    bare.remove(u'[').remove(u']');
    return bare.split(u'|');
}

// Only the opening bracket is looked at, and it counts for the whole word: in
// "[--digest|--digest-only]" both may be left out, while "--keep-copy|--keep-original" is not
// optional. The word must not have gone through NamesOf before.
bool IsOptional(const QString& word)
{
    return word.startsWith(u'[');
}

// Adds the value's placeholder where the option takes one: "--length N", but just "--raw".
QString OptionLabel(const OptionRow& option)
{
    QString label = QString::fromUtf8(option.name);
    if (option.value)
        label += u' ' + QString::fromUtf8(option.value);
    return label;
}

namespace {

// "[--a|--expect-digest]" gives "[--a|--expect-digest SHA1]".
QString SynopsisWord(const QString& word)
{
    QStringList labels;
    for (const QString& name : NamesOf(word)) {
        // A name without a row is shown as written instead of being dropped, so a misspelled
        // option remains visible in the synopsis. OptionsOf treats the same name differently and
        // leaves it out.
        const OptionRow* option = FindOption(name);
        labels.append(option ? OptionLabel(*option) : name);
    }
    const QString joined = labels.join(u'|');
    // NamesOf took the brackets off; they go back once, around all alternatives together.
    return IsOptional(word) ? u'[' + joined + u']' : joined;
}

// Builds one line in a fixed order: command, "[OPTIONEN]", action, operands, options. For import
// this gives "import [OPTIONEN] DATEI [NAME] [--raw] [--delete]". The action may be null and is
// then left out.
QString SynopsisLine(const char* command, const char* action, const char* operands, const char* options)
{
    QStringList words{QString::fromUtf8(command), QStringLiteral("[OPTIONEN]")};
    if (action)
        words.append(QString::fromUtf8(action));
    // Operands go in as they stand, since they have no option row to take a value from.
    words += UsageWords(operands);
    // Only the options are expanded, each after the splitting is done. That matters for
    // "--format", whose placeholder holds a bar itself: it becomes "--format 1|2" and is not split
    // again.
    for (const QString& word : UsageWords(options))
        words.append(SynopsisWord(word));
    return words.join(u' ');
}

}  // namespace

// A command without actions gives one line. One with actions gives a line for each, and the
// operands and options of the command's own row are then not shown; entry and heading leave both
// empty, and each yields three lines.
QStringList SynopsisLines(const CommandRow& command)
{
    if (command.actions.empty())
        return {SynopsisLine(command.name, nullptr, command.operands, command.options)};
    QStringList lines;
    for (const ActionRow& action : command.actions)
        lines.append(SynopsisLine(command.name, action.name, action.operands, action.options));
    return lines;
}

// Returns the rows for the options named by the command itself and by its actions, so entry gets
// --caption although its own usage string is empty. The pointers refer to the static table and are
// never null. A command that names no options gets an empty list.
std::vector<const OptionRow*> OptionsOf(const CommandRow& command)
{
    QStringList names;
    for (const QString& word : UsageWords(command.options))
        names += NamesOf(word);
    for (const ActionRow& action : command.actions)
        for (const QString& word : UsageWords(action.options))
            names += NamesOf(word);
    std::vector<const OptionRow*> options;
    // Walking the table instead of the collected names gives the table's order and lists each
    // option once, even when several actions name it, as rename and remove do with --caption. A
    // collected name that has no row here drops out without a message.
    for (const OptionRow& option : CommandOptions())
        if (names.contains(QString::fromUtf8(option.name)))
            options.push_back(&option);
    return options;
}

// Gives the sentence about the role, with the row's note after a comma if there is one: for
// restore, the author's role name is followed by ", für die Schlüsseldatei Administrator.".
QString RoleLine(const CommandRow& command)
{
    // Commands such as init and generate need no role and get an empty string, so that the caller
    // can leave the line out. A note in such a row would not be shown either.
    if (command.role == AccessRole::None)
        return {};
    QString line = QStringLiteral("Rolle: ") + RoleName(command.role);
    if (command.roleNote)
        line += QStringLiteral(", ") + QString::fromUtf8(command.roleNote);
    return line + u'.';
}

// Operands without a rule are plain text. "DATEI" gives File and "[NAME]" gives Document, while
// "SICHERUNG" gives Text although it may be a path.
OperandKind KindOfOperand(const QString& operand)
{
    const OperandRule* rule = RuleOf(operand);
    return rule ? rule->kind : OperandKind::Text;
}

// Returns the message with which an empty operand is to be refused, or an empty string if it may
// be passed on. It does not see the typed value: the caller checks that the operand is empty and
// then asks here. Of the present rules only "TEXT" has a message; "DATEI" has a rule but none, and
// "NUMMER" has no rule at all, so both give an empty string.
QString EmptyOperandRefusal(const QString& operand)
{
    const OperandRule* rule = RuleOf(operand);
    return rule && rule->emptyRefusal ? QString::fromUtf8(rule->emptyRefusal) : QString();
}

}  // namespace zh::cli
