#pragma once
// A data directory in a temporary folder with a catalogue, and a catalogue
// editor opened on it with scripted dialogs, as the main window opens it.

#include "catalogue/ui/catalogue_editor.h"
#include "scripted_dialogs.h"
#include "session/session.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QTreeWidgetItem;

namespace zh::test {

// Banken (A): Girokonto giro.vl, Karten karte*; Internet (B): Mail mail.vl.
inline const QByteArray kTwoHeadings = "[Config]\nWidth=200\n"
                                       "[A]\nRoot=Banken\n0b=Girokonto\n0d=giro.vl\n1b=Karten\n1d=karte*\n"
                                       "[B]\nRoot=Internet\n0b=Mail\n0d=mail.vl\n";

class EditorFixture {
public:
    EditorFixture();

    QString folder() const;  // the data directory, with its separator
    QString path(const QString& name) const { return folder() + name; }
    QString cataloguePath() const { return path(QStringLiteral("content.txt")); }

    // The catalogue from lines ending in "\n", written with CR LF.
    void writeCatalogue(const QByteArray& lines);
    // The catalogue as lines ending in "\n".
    QByteArray catalogue() const;
    void writeFile(const QString& name, const QByteArray& bytes) const;
    QByteArray readFile(const QString& name) const;
    bool exists(const QString& name) const;
    // A document's plain text under the fixture's key sequence.
    QByteArray decrypt(const QString& name) const;

    // Opens a new editor on the catalogue for a user of the role.
    Tfedit& open(int role = 2);
    Tfedit& editor() { return *editor_; }
    // Selects the node with the caption and runs the editor's click on it.
    void click(const QString& caption);
    QTreeWidgetItem* node(const QString& caption) const;
    // The tree in display order: "Banken(Girokonto,Karten) Internet(Mail)".
    QString tree() const;
    // The fields section, id, Name, pfad: "A|0|Girokonto|giro.vl".
    QString fields() const;

    ScriptedDialogs dialogs;
    // The run the editor works on: the fixture's folder, a key sequence of its own.
    Session session;

private:
    QTemporaryDir dir_;
    std::unique_ptr<Tfedit> editor_;
};

}  // namespace zh::test
