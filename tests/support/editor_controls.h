/*
 * Gathers pointers to the editor's widgets and actions in one plain struct, so that a test looks
 * them up once and then drives them directly. ControlsOf fills the struct through EditorControl,
 * which searches the editor's children at every depth. The editor keeps ownership, so the pointers
 * must not be used once it is destroyed.
 */
#pragma once
// How tests reach the catalogue editor's controls: by their objectName, as
// the window's design names them; the controls themselves are the editor's own.

#include "catalogue/ui/catalogue_editor.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLatin1String>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace zh {

struct EditorControls {
    QToolBar* ToolBar1;
    QAction* Zweigplus;
    QAction* Eintragplus;
    QAction* EintragMinus;
    QAction* tbedit;
    QAction* EintragSpeichern;
    QAction* PWchange;
    QTreeWidget* Tree;
    QGroupBox* ed;
    QLabel* Label5;
    QLineEdit* Name;
    QLabel* Label3;
    QLineEdit* pfad;
    QToolButton* BToeffnen;
    QToolButton* btneu;
    QLineEdit* section;
    QLineEdit* id;
    QCheckBox* delFile;
    QLabel* lHinweis;
    QPlainTextEdit* Memo;
};

// The editor's control with this objectName; a missing one ends the test run.
template <class Control>
Control* EditorControl(const Tfedit& editor, const char* name)
{
    // Matches the class as well as the name: a control with the right name but another class also
    // gives null and ends in qFatal.
    auto* found = editor.findChild<Control*>(QLatin1String(name));
    if (!found)
        qFatal("the editor has no control named %s", name);
    return found;
}

inline EditorControls ControlsOf(const Tfedit& editor)
{
    // Filled by position, so the entries must stand in the order of the struct's members. Swapping
    // two of the same type, such as Name and pfad, still compiles but hands tests the wrong
    // control.
    return {EditorControl<QToolBar>(editor, "ToolBar1"),   EditorControl<QAction>(editor, "Zweigplus"),
            EditorControl<QAction>(editor, "Eintragplus"), EditorControl<QAction>(editor, "EintragMinus"),
            EditorControl<QAction>(editor, "tbedit"),      EditorControl<QAction>(editor, "EintragSpeichern"),
            EditorControl<QAction>(editor, "PWchange"),    EditorControl<QTreeWidget>(editor, "Tree"),
            EditorControl<QGroupBox>(editor, "ed"),        EditorControl<QLabel>(editor, "Label5"),
            EditorControl<QLineEdit>(editor, "Name"),      EditorControl<QLabel>(editor, "Label3"),
            EditorControl<QLineEdit>(editor, "pfad"),      EditorControl<QToolButton>(editor, "BToeffnen"),
            EditorControl<QToolButton>(editor, "btneu"),   EditorControl<QLineEdit>(editor, "section"),
            EditorControl<QLineEdit>(editor, "id"),        EditorControl<QCheckBox>(editor, "delFile"),
            EditorControl<QLabel>(editor, "lHinweis"),     EditorControl<QPlainTextEdit>(editor, "Memo")};
}

}  // namespace zh
