#include "cli/usage.h"

#include "cli/command_table.h"

namespace zh::cli {

namespace {

constexpr qsizetype kLabelWidth = 22;
constexpr qsizetype kLineWidth = 79;

// "  label                 text", the text wrapped below itself.
QString Item(const QString& label, const QString& text)
{
    const QString indent(kLabelWidth + 2, u' ');
    QString result = QStringLiteral("  ") + label;
    result += label.size() < kLabelWidth ? QString(kLabelWidth - label.size(), u' ') : QStringLiteral("  ");
    qsizetype column = result.size();
    bool first = true;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!first && column + 1 + word.size() > kLineWidth) {
            result += u'\n' + indent;
            column = indent.size();
        } else if (!first) {
            result += u' ';
            ++column;
        }
        result += word;
        column += word.size();
        first = false;
    }
    return result + u'\n';
}

QString OptionItems(const std::vector<const OptionRow*>& options)
{
    QString text;
    for (const OptionRow* option : options)
        if (option->help)
            text += Item(OptionLabel(*option), QString::fromUtf8(option->help));
    return text;
}

QString Overview()
{
    QString text = QStringLiteral("Aufruf: zettelhort-cli [OPTIONEN] BEFEHL [ARGUMENTE]\n\nBefehle:\n");
    for (const CommandRow& command : CommandTable()) {
        QStringList label{QString::fromUtf8(command.name)};
        if (command.actions.empty()) {
            label += UsageWords(command.operands);
        } else {
            QStringList actions;
            for (const ActionRow& action : command.actions)
                actions.append(QString::fromUtf8(action.name));
            label.append(actions.join(u'|'));
        }
        text += Item(label.join(u' '), QString::fromUtf8(command.summary));
    }
    return text + QStringLiteral("\nzettelhort-cli BEFEHL --help zeigt die Hilfe zum Befehl.\n");
}

QString CommandUsage(const CommandRow& command)
{
    const QStringList synopsis = SynopsisLines(command);
    QString text = QStringLiteral("Aufruf: zettelhort-cli ") + synopsis.first() + u'\n';
    for (const QString& line : synopsis.mid(1))
        text += QStringLiteral("        zettelhort-cli ") + line + u'\n';
    text += u'\n' + QString::fromUtf8(command.help);
    const QString role = RoleLine(command);
    if (!role.isEmpty())
        text += role + u'\n';
    const std::vector<const OptionRow*> own = OptionsOf(command);
    if (!own.empty())
        text +=
            QStringLiteral("\nOptionen von %1:\n").arg(QString::fromUtf8(command.name)) + OptionItems(own);
    return text;
}

}  // namespace

QString UsageText(const CommandRow* command)
{
    std::vector<const OptionRow*> common;
    for (const OptionRow& option : CommonOptions())
        common.push_back(&option);
    return (command ? CommandUsage(*command) : Overview()) +
        QStringLiteral("\nOptionen für jeden Befehl:\n") + OptionItems(common) +
        QStringLiteral("\nExit-Codes: 0 erledigt, 1 Fehler, 2 falscher Aufruf,\n"
                       "            3 falsches Passwort oder Rolle zu niedrig\n");
}

}  // namespace zh::cli
