#pragma once
// The commands of zettelhort-cli, each described once: name, operands,
// options, role, help text and handler. The parser, --help, COMMAND --help,
// the man page and the shell completion are all made from this table, so a
// new command is one row in command_table.cpp and its handler.

#include "access/roles.h"
#include "cli/arguments.h"

#include <span>
#include <vector>

namespace zh::cli {

struct CommandContext;

// Runs a command; returns its exit code or throws CliError.
using CommandHandler = int (*)(CommandContext& context);

// An option that not every command takes. `flag` or `text` says where the
// parser puts it; `value` names its value in the usage (nullptr for a switch).
struct OptionRow {
    const char* name;
    const char* value;
    const char* missing;  // what a missing value is called: "einen SHA-1-Wert"
    const char* help;     // nullptr: accepted but not shown
    bool Arguments::*flag;
    QString Arguments::*text;
};

// An action of a two-level command (entry add, heading remove).
struct ActionRow {
    const char* name;
    CatalogueAction action;
    // Operands in usage form: "HEADING [NAME]"; brackets mark optional ones.
    const char* operands;
    // Options in usage form: "[--a] [--b|--c] --d": brackets mark optional
    // ones, a bar options of which at most one (without brackets: exactly one) is given.
    const char* options;
};

struct CommandRow {
    const char* name;
    const char* summary;  // one line for the overview
    const char* operands;
    const char* options;
    AccessRole role;       // None: no login
    const char* roleNote;  // said after the role, or nullptr
    const char* help;      // what the command does, German
    CommandHandler handler;
    std::span<const ActionRow> actions;  // empty: the command has none
    // Set for a command that needs no program folder: it runs instead of
    // `handler`, before anything of the folder is read or cleaned up.
    int (*standalone)(const Arguments& arguments) = nullptr;
};

std::span<const CommandRow> CommandTable();
// The options every command takes, --help and --version included.
std::span<const OptionRow> CommonOptions();
// The options that commands take for themselves.
std::span<const OptionRow> CommandOptions();

const CommandRow* FindCommand(QStringView name);
const OptionRow* FindOption(QStringView name);

// The words of a usage form: "[--a|--b]" gives "[--a|--b]".
QStringList UsageWords(const char* form);
// The names in a usage word: "[--a|--b]" gives {"--a", "--b"}.
QStringList NamesOf(const QString& word);
bool IsOptional(const QString& word);

// The forms of a command's usage without the program name, one per action:
// "show [OPTIONEN] DOKUMENT [--raw] [--digest|--digest-only]".
QStringList SynopsisLines(const CommandRow& command);
// "--expect-digest SHA1"
QString OptionLabel(const OptionRow& option);
// The command's own options, every action's, in the order of the option rows.
std::vector<const OptionRow*> OptionsOf(const CommandRow& command);
// "Rolle: Autor." with the row's note; empty for a command without login.
QString RoleLine(const CommandRow& command);

// What an operand names, for the completion and the empty-text check.
enum class OperandKind {
    Text,
    File,      // a file anywhere
    Document,  // a document of the data folder
    DataFile,  // any file of the data folder
};
OperandKind KindOfOperand(const QString& operand);
// The refusal of an empty operand, or empty where one is allowed.
QString EmptyOperandRefusal(const QString& operand);

}  // namespace zh::cli
