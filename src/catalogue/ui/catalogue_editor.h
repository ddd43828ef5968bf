#pragma once
// The catalogue editor "Zettelhort konfigurieren": a modal window in which an
// author adds, renames and deletes the catalogue's headings and entries and
// gives an entry a document of its own (a plain file imported, or a new empty
// one). Every change is written to the catalogue file at once, and the
// editor's tree is read again from the file after it.
//
// The operations work on the four fields of the group box "ed", never on the
// tree's selection: a click on a node fills them.

#include "access/key_file.h"
#include "access/secure_memory.h"
#include "catalogue/catalogue_edits.h"
#include "platform/backups.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zh {

class Dialogs;
class Session;
enum class Command;
enum class PlainTextEncoding;

class Tfedit : public QDialog {
    Q_OBJECT

public:
    // The record every node of the editor's tree carries (catalogue bytes).
    struct Tdaten {
        QByteArray file;     // <n>d; empty for a heading
        QByteArray path;     // <n>p; shown nowhere
        QByteArray caption;  // <n>b, or the heading's Root
        QByteArray section;  // the heading's section letter
        QByteArray id;       // "-" for a heading, else the entry number
    };

    // keySequence is the main window's: the import encrypts with it, and the
    // password change may renew it.
    // The editor works on the run's session: its folders, role and key
    // sequence, which a password change renews in place. keyRenewalRunning is
    // told when a renewal of the key starts (true) and ends (false), so that
    // the main window's live view waits meanwhile; it may be empty.
    Tfedit(Dialogs& dialogs, Session& session, std::function<void(bool running)> keyRenewalRunning = {},
           QWidget* owner = nullptr);
    ~Tfedit() override;

    // Rebuilds the tree from the catalogue and sizes the window by it.
    void LoadTree(const QString& cataloguePath);

    // The handlers. Each one shows an error it meets in the application's
    // error box and ends there; each refuses when the role is too low.
    void TreeClick();
    void pfadChange();
    void tbeditClick();
    void ZweigplusClick();
    void EintragplusClick();
    void EintragSpeichernClick();
    void EintragMinusClick();
    void BToeffnenClick();
    void btneuClick();
    void pwchangeclick();

    bool editMode() const { return editMode_; }
    int nodeCount() const { return nodeCount_; }
    static const Tdaten* RecordOf(const QTreeWidgetItem* node);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Controls, named as the window's design names them; tests find them by that
    // objectName.
    QToolBar* ToolBar1 = nullptr;
    QAction* Zweigplus = nullptr;
    QAction* Eintragplus = nullptr;
    QAction* EintragMinus = nullptr;
    QAction* tbedit = nullptr;
    QAction* EintragSpeichern = nullptr;
    QAction* PWchange = nullptr;
    QTreeWidget* Tree = nullptr;
    QGroupBox* ed = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Name = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* pfad = nullptr;
    QToolButton* BToeffnen = nullptr;
    QToolButton* btneu = nullptr;
    QLineEdit* section = nullptr;
    QLineEdit* id = nullptr;
    QCheckBox* delFile = nullptr;
    QLabel* lHinweis = nullptr;
    QPlainTextEdit* Memo = nullptr;

    // What the fields name: a heading (no entry number) or an entry of it.
    struct FieldTarget {
        char section = 0;
        std::optional<int> entry;
    };

    void buildWindow();
    void buildToolBar();
    void FormCreate();
    void placeControls();
    void placeFields();
    int contentWidth() const;
    void setEditMode(bool on);
    void clearFields();
    std::optional<FieldTarget> fieldTarget() const;
    // The field's text as catalogue bytes; nothing, after a message, when the
    // catalogue cannot store it.
    std::optional<QByteArray> storableText(const QLineEdit* field, const QString& label);
    std::optional<QByteArray> storableText(const QString& text, const QString& label);
    // False, after the message, when the fields show an entry whose caption
    // cannot be saved: checked before a document is made for it.
    bool captionSavable();
    void saveFields();
    // False, after the refusal, when the catalogue no longer holds at the
    // fields' place what they were filled from; the tree is read anew then
    // and the fields are emptied.
    bool stillAsRead(const FieldTarget& target);
    // Shows that refusal of a change: another editor changed the place meanwhile.
    void refuseChangedMeanwhile();
    void importDocument();
    void newDocument();
    // The encoding of a file to import: Windows-1252 unless the bytes read
    // differently as UTF-8, in which case the user is asked; nothing on Abbrechen.
    std::optional<PlainTextEncoding> importEncoding(const QString& source, QByteArrayView bytes);
    // Reads the plain file's bytes in the encoding, encrypts them and writes the document.
    void EncryptFileTo(const QString& source, QByteArrayView bytes, PlainTextEncoding encoding,
                       const QString& target);
    // Runs an operation when the role allows it; an error it raises goes to the error box.
    void run(Command command, const std::function<void()>& operation);

    Dialogs& dialogs_;
    Session& session_;
    std::function<void(bool running)> keyRenewalRunning_;
    BackupOnce catalogueBackup_;  // of the catalogue before the first change of this opening
    bool editMode_ = false;
    bool addingEntry_ = false;  // the fields hold a new entry, numbered when it is saved
    int nodeCount_ = 0;
    int treeWidth_ = 0;
    int groupLeft_ = 0;
    int groupWidth_ = 0;
    int hintLeft_ = 0;
    QFrame* line_ = nullptr;  // below the tool bar
    QString lastImport_;      // the import dialog offers the file chosen last
    // What the fields were filled from (the click, or the last save), which
    // an operation checks the catalogue against; for a new entry, its heading.
    RecordAsRead read_;
};

}  // namespace zh
