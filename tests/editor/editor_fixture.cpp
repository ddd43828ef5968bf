/*
 * Sets up a temporary data folder, points a session at it and opens catalogue editors on that
 * session, so a test can write a catalogue, drive the editor and read back files, tree and fields
 * as plain strings. The editor shares dialogs and session with the fixture, so what a test queues
 * or changes there reaches it. open() must run before click(), node(), tree() or fields(), which
 * dereference the editor.
 */
#include "editor_fixture.h"
#include "editor_controls.h"

#include "crypto/document.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace zh::test {

EditorFixture::EditorFixture()
{
    if (!dir_.isValid())
        qFatal("no temporary folder");
    session.CatalogueFile = cataloguePath();
    session.DataDir = folder();
    session.KeyFile = path(QStringLiteral("zettelhort.ovl"));
    session.KeySequence.assign("Schl\xfc"
                               "sselfolge f\xfcr Tests");
}

QString EditorFixture::folder() const
{
    return dir_.path() + QLatin1Char('/');
}

void EditorFixture::writeCatalogue(const QByteArray& lines)
{
    // Works on a copy because replace() changes the array in place.
    QByteArray bytes = lines;
    writeFile(QStringLiteral("content.txt"), bytes.replace("\n", "\r\n"));
}

QByteArray EditorFixture::catalogue() const
{
    return readFile(QStringLiteral("content.txt")).replace("\r\n", "\n");
}

void EditorFixture::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(name));
}

QByteArray EditorFixture::readFile(const QString& name) const
{
    QFile file(path(name));
    // A file that cannot be opened reads as empty, so tests use exists() to tell a missing file
    // from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool EditorFixture::exists(const QString& name) const
{
    return QFile::exists(path(name));
}

QByteArray EditorFixture::decrypt(const QString& name) const
{
    const QByteArray bytes = readFile(name);
    const std::string plain = DecryptPlainText(
        std::string_view(bytes.constData(), std::size_t(bytes.size())),
        std::string_view(session.KeySequence.constData(), std::size_t(session.KeySequence.size())));
    return QByteArray(plain.data(), qsizetype(plain.size()));
}

Tfedit& EditorFixture::open(int role)
{
    session.Role = role;
    // Destroys the old editor before the new one is built, so two never share the session.
    // References from an earlier open() dangle from here.
    editor_.reset();
    editor_ = std::make_unique<Tfedit>(dialogs, session);
    return *editor_;
}

QTreeWidgetItem* EditorFixture::node(const QString& caption) const
{
    for (QTreeWidgetItemIterator it(ControlsOf(*editor_).Tree); *it; ++it)
        if ((*it)->text(0) == caption)
            return *it;
    return nullptr;
}

void EditorFixture::click(const QString& caption)
{
    QTreeWidgetItem* item = node(caption);
    // On failure this returns from click() only; the calling test runs on, marked as failed.
    QVERIFY2(item, qPrintable(caption));
    ControlsOf(*editor_).Tree->setCurrentItem(item);
    // Selecting alone leaves the fields unchanged, so the click handler is called directly.
    editor_->TreeClick();
}

QString EditorFixture::tree() const
{
    QStringList headings;
    for (int i = 0; i < ControlsOf(*editor_).Tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* heading = ControlsOf(*editor_).Tree->topLevelItem(i);
        QStringList entries;
        for (int j = 0; j < heading->childCount(); ++j)
            entries << heading->child(j)->text(0);
        headings << heading->text(0) + '(' + entries.join(',') + ')';
    }
    return headings.join(' ');
}

QString EditorFixture::fields() const
{
    const Tfedit& e = *editor_;
    return QStringList{ControlsOf(e).section->text(), ControlsOf(e).id->text(), ControlsOf(e).Name->text(),
                       ControlsOf(e).pfad->text()}
        .join('|');
}

}  // namespace zh::test
