/*
 * Runs a text search on a thread of its own and lists the hits. startSearch copies what the search
 * needs into a SearchJob, the thread fills it, and queued calls bring progress back to the
 * window's thread. A search ends in one of two ways: finished() moves the lines into found_ and
 * lists them, even after cancelSearch, while stop() waits for the thread and drops its result. The
 * rows stand in the order of found_, so a row's index is also the index of its line.
 */
#include "app/search_panel.h"

#include "access/roles.h"
#include "access/secure_memory.h"
#include "documents/conflict_copies.h"
#include "documents/document_names.h"
#include "documents/document_search.h"
#include "documents/memo_text.h"
#include "platform/cp1252.h"
#include "platform/secret_bytes.h"
#include "session/session.h"
#include "ui/dialogs.h"
#include "ui/spoken_label.h"
#include "ui/tab_strip.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <exception>

namespace zh {

// A found line as the list shows it; `text` is plain text, wiped with the list.
struct FoundLine {
    FoundPlace place;
    QString entryCaption;
    QString text;  // the line as the memo shows it, cut around the match when long
};

// What one search works with and finds. The searching thread alone writes
// it until it ends; the window's thread reads it after that.
struct SearchJob {
    SearchEntries entries;  // from the catalogue as read, with each entry's place in it
    QString dataDir;
    LockedSecret keySequence;  // a copy in pages of its own
    bool sealed = false;       // the sealed format: each document checked, one that does not check skipped
    QByteArray signingPublicKey;
    QByteArray text;
    bool matchCase = false;
    // Written from both sides while the search runs, hence atomic: cancelSearch and stop set it on
    // the window's thread, the hit callback sets it on the searching thread.
    std::atomic_bool cancel{false};

    std::vector<FoundLine> found;
    SearchSummary summary;
    bool tooMany = false;
    QString error;

    // Wipes whatever finished() did not take over: only the search text after a normal end, but
    // also every line found when stop() dropped the job.
    ~SearchJob()
    {
        WipeSecret(text);
        for (FoundLine& line : found)
            WipeSecret(line.text);
    }
};

namespace {

// More found lines than this are not worth a list: the search stops there.
constexpr std::size_t kMostFound = 10'000;
// A long line is shown around its match: this many characters before it, and
// this many in all.
constexpr std::size_t kShownBefore = 60;
constexpr std::size_t kShownChars = 300;

// The type is tested first because the cast holds only for key events. Key_Return is the main key,
// Key_Enter the one on the keypad.
bool IsEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Runs on the searching thread and copies all it needs out of the hit and the job. The place keeps
// the match's offset in the whole line, not in the shortened text, so the main window can select
// it there.
FoundLine FoundLineOf(const SearchJob& job, const SearchHit& hit)
{
    FoundLine found;
    FoundPlace& place = found.place;
    // The two lists run in parallel: the same index gives an entry and its heading and entry
    // numbers in the catalogue.
    std::tie(place.heading, place.entry) = job.entries.places[hit.entry];
    const SearchEntry& entry = job.entries.entries[hit.entry];
    place.headingCaption = entry.heading;
    place.entryCaption = entry.caption;
    place.file = entry.file;
    place.document = hit.document;
    place.line = hit.line;
    place.offset = hit.offset;
    place.length = hit.length;
    found.entryCaption = DecodeCp1252(entry.caption);
    // With 1000 characters and a match at 500, the cut starts at 440 and shows 440 to 739, with an
    // ellipsis at both ends. A match at 50 starts at 0 and has only the closing one. A match at
    // 990 starts at 930, and substr stops at the line's end after 70 characters.
    const std::size_t from =
        hit.text.size() <= kShownChars || hit.offset <= kShownBefore ? 0 : hit.offset - kShownBefore;
    const std::string_view shown = hit.text.substr(from, kShownChars);
    // Room for everything at once, so that no copy is left behind unwiped.
    found.text.reserve(qsizetype(shown.size()) + 2);
    if (from > 0)
        found.text += u'…';
    AppendMemoLine(found.text, shown);
    if (from + shown.size() < hit.text.size())
        found.text += u'…';
    return found;
}

}  // namespace

SearchPanel::SearchPanel(const Session& session, SearchView& view, QWidget* parent)
    : QDialog(parent)
    , session_(session)
    , view_(view)
{
    setObjectName(QStringLiteral("Suchen"));
    setWindowTitle(QStringLiteral("Suchen"));
    auto* layout = new QVBoxLayout(this);

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Suchen &nach:"), this);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("searchText"));
    text_->setAccessibleName(QStringLiteral("Suchen nach"));
    label->setBuddy(text_);
    search_ = new QPushButton(QStringLiteral("&Suchen"), this);
    search_->setObjectName(QStringLiteral("searchStart"));
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName(QStringLiteral("searchCancel"));
    cancel_->setEnabled(false);
    // Enter belongs to the field and to the list, never to a button.
    for (QPushButton* button : {search_, cancel_})
        button->setAutoDefault(false);
    row->addWidget(label);
    row->addWidget(text_, 1);
    row->addWidget(search_);
    row->addWidget(cancel_);
    layout->addLayout(row);

    matchCase_ = new QCheckBox(QStringLiteral("&Groß-/Kleinschreibung beachten"), this);
    matchCase_->setObjectName(QStringLiteral("searchMatchCase"));
    layout->addWidget(matchCase_);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("searchProgress"));
    progress_->setAccessibleName(QStringLiteral("Fortschritt"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    layout->addWidget(progress_);

    results_ = new QTreeWidget(this);
    results_->setObjectName(QStringLiteral("searchResults"));
    results_->setAccessibleName(QStringLiteral("Fundstellen"));
    results_->setColumnCount(4);
    results_->setHeaderLabels({QStringLiteral("Eintrag"), QStringLiteral("Dokument"), QStringLiteral("Zeile"),
                               QStringLiteral("Text")});
    results_->setRootIsDecorated(false);
    results_->setUniformRowHeights(true);
    results_->setAllColumnsShowFocus(true);
    results_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(results_, 1);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("searchSummary"));
    summary_->setAccessibleName(QStringLiteral("Ergebnis"));
    summary_->setTextFormat(Qt::PlainText);
    layout->addWidget(summary_);

    connect(search_, &QPushButton::clicked, this, &SearchPanel::startSearch);
    connect(cancel_, &QPushButton::clicked, this, &SearchPanel::cancelSearch);
    // Only a click shows a line at once; moving through the list with the arrow keys does not, and
    // Enter is handled in eventFilter.
    connect(results_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { showFound(results_->indexOfTopLevelItem(item)); });
    text_->installEventFilter(this);
    results_->installEventFilter(this);
    resize(760, 420);
}

// The thread must have ended before the panel goes, because its function posts calls to this
// object. The list still exists here, as child widgets are deleted later, by the base class.
SearchPanel::~SearchPanel()
{
    stop();
    clearFound();
}

void SearchPanel::present()
{
    show();
    raise();
    activateWindow();
    text_->setFocus();
    text_->selectAll();
}

// Sees the keys of the field and the list before they do. Returning true uses Enter up, so neither
// the widget nor the dialog acts on it; in a list without a current row it does nothing.
bool SearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (IsEnter(event)) {
        if (watched == text_) {
            startSearch();
            return true;
        }
        if (watched == results_) {
            if (results_->currentItem())
                showFound(results_->indexOfTopLevelItem(results_->currentItem()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Reached by every way of hiding the window, not just by closing it; Qt also sends this event when
// the window system minimizes it.
void SearchPanel::hideEvent(QHideEvent* event)
{
    forget();
    QDialog::hideEvent(event);
}

void SearchPanel::forget()
{
    // Comes before clearFound, so that no ending search can fill the list again afterwards.
    stop();
    clearFound();
    SetSpokenText(summary_, QString());
    progress_->setValue(0);
}

void SearchPanel::startSearch()
{
    if (running() || !session_.mayRun(Command::ReadDocuments))
        return;
    // The old hits go even when the field turns out to be empty.
    clearFound();
    const QString typed = text_->text();
    if (typed.isEmpty())
        return;
    // The job gets its own copies here, on the window's thread, so that the search never reads the
    // session while it runs.
    auto job = std::make_shared<SearchJob>();
    Cp1252Encoding encoded = EncodeCp1252(typed);
    job->text = std::move(encoded.bytes);
    job->matchCase = matchCase_->isChecked();
    job->dataDir = session_.DataDir;
    job->keySequence.assign(session_.KeySequence.view());
    job->sealed = session_.documentKeys().sealed();
    job->signingPublicKey = session_.SigningPublicKey;
    job->entries = session_.searchEntries();

    // A character that Windows-1252 lacks is in no document: nothing to search.
    if (!encoded.ok())
        job->entries = {};
    // The function holds a share of the job, which therefore lives as long as the thread needs it.
    // With no entries the thread runs all the same, so the result is reported through finished()
    // like any other.
    thread_ = QThread::create([this, job] {
        int shown = -1;
        SearchOptions options;
        options.matchCase = job->matchCase;
        options.cancel = &job->cancel;
        options.sealed = job->sealed;
        options.signingPublicKey = job->signingPublicKey;
        options.progress = [&](std::size_t done, std::size_t total) {
            // Whole percent, rounded down: 1 of 3 gives 33. Only a changed value is posted, so a
            // thousand documents do not flood the window's event queue; starting from -1 lets 0 be
            // reported too. A total of 0 counts as done and avoids dividing by it.
            const int percent = total == 0 ? 100 : int(done * 100 / total);
            if (percent != shown) {
                shown = percent;
                QMetaObject::invokeMethod(
                    this, [this, percent] { setProgress(percent); }, Qt::QueuedConnection);
            }
        };
        // An exception that left the thread's function would end the program, so its text is kept
        // for finished() to show on the window's thread.
        try {
            job->summary = SearchDocuments(
                job->entries.entries, job->dataDir,
                std::string_view(job->keySequence.constData(), std::size_t(job->keySequence.size())),
                std::string_view(job->text.constData(), std::size_t(job->text.size())), options,
                [&](const SearchHit& hit) {
                    // Tested before adding: the 10,000th hit is still kept, and only one more
                    // marks the list as cut off. Exactly 10,000 hits are therefore a complete
                    // result. Hits that arrive before the search heeds the flag are dropped here
                    // too.
                    if (job->found.size() == kMostFound) {
                        job->tooMany = true;
                        job->cancel = true;
                        return;
                    }
                    job->found.push_back(FoundLineOf(*job, hit));
                });
        } catch (const std::exception& error) {
            job->error = QString::fromUtf8(error.what());
        }
    });
    // A search that was stopped may still report its end; only the running one counts.
    connect(thread_, &QThread::finished, this, [this, ended = job.get()] {
        if (job_.get() == ended)
            finished();
    });
    // Moved only after the connection above has taken the bare pointer, which serves for comparing
    // alone, and before start(), so that finished() finds the job.
    job_ = std::move(job);
    connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
    progress_->setValue(0);
    SetSpokenText(summary_, QStringLiteral("Suche läuft …"));
    search_->setEnabled(false);
    cancel_->setEnabled(true);
    thread_->start();
}

void SearchPanel::cancelSearch()
{
    if (job_)
        job_->cancel = true;
}

// A queued call can arrive after the search has ended; it is dropped then, so it cannot move a bar
// already set to its final value.
void SearchPanel::setProgress(int percent)
{
    if (running())
        progress_->setValue(percent);
}

// Blocks the window's thread until the search has ended. job_ is set whenever thread_ is, so one
// test covers both.
void SearchPanel::stop()
{
    if (!thread_)
        return;
    // Set before waiting, or the wait would last for the whole search. The thread's own calls to
    // the window are queued and never wait for an answer, so the two cannot block each other.
    job_->cancel = true;
    thread_->wait();
    // What it found is not shown any more.
    disconnect(thread_, nullptr, this, nullptr);
    delete thread_;
    thread_ = nullptr;
    job_.reset();
    search_->setEnabled(true);
    cancel_->setEnabled(false);
}

// Resets job_ and thread_ first, so the panel is ready for a new search before anything is shown.
void SearchPanel::finished()
{
    const std::shared_ptr<SearchJob> job = std::move(job_);
    thread_ = nullptr;  // it deletes itself
    search_->setEnabled(true);
    cancel_->setEnabled(false);
    found_ = std::move(job->found);
    job->found.clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(found_.size()));
    // Line number 0 leaves its cell empty. The text cell shares the buffer of found.text instead
    // of copying it, which is why clearFound must empty the list before wiping.
    for (const FoundLine& found : found_)
        rows.append(new QTreeWidgetItem(
            QStringList{found.entryCaption, MarkedFileName(found.place.document),
                        found.place.line > 0 ? QString::number(found.place.line) : QString(), found.text}));
    results_->addTopLevelItems(rows);
    // Making a row current sends no itemClicked, so the first hit is marked but not yet opened in
    // the main window.
    if (!rows.isEmpty())
        results_->setCurrentItem(rows.front());

    const SearchSummary& summary = job->summary;
    QString text =
        found_.empty() ? QStringLiteral("Nichts gefunden") : QStringLiteral("%1 Treffer").arg(found_.size());
    // Tested before the cancelled case, because reaching the limit sets the cancel flag as well.
    // The bar is filled only when neither applies.
    if (job->tooMany)
        text = QStringLiteral("Die ersten %1 Treffer; die Suche endet dort").arg(found_.size());
    else if (summary.cancelled)
        text = QStringLiteral("Suche abgebrochen, %1 Treffer bis dahin").arg(found_.size());
    else
        progress_->setValue(100);
    if (summary.skipped > 0)
        text += QStringLiteral("; ") + SkippedDocumentsMessage(summary.skipped);
    SetSpokenText(summary_, text);
    if (!job->error.isEmpty())
        ShowApplicationError(view_.dialogs(), job->error);
}

void SearchPanel::clearFound()
{
    // The list's copies of the lines go first, so that the lines' own
    // buffers are no longer shared and are wiped.
    results_->clear();
    for (FoundLine& found : found_)
        WipeSecret(found.text);
    found_.clear();
}

void SearchPanel::showFound(int row)
{
    if (row < 0 || std::size_t(row) >= found_.size())
        return;
    // A copy, not a reference: showing the line may first ask about unsaved changes, and found_
    // can be emptied while that question is open.
    const FoundPlace place = found_[std::size_t(row)].place;
    try {
        // A note means that the line could not be shown as found; without one the summary keeps
        // its text.
        if (const std::optional<QString> note = view_.showFoundLine(place))
            SetSpokenText(summary_, *note);
    } catch (const std::exception& error) {
        ShowApplicationError(view_.dialogs(), QString::fromUtf8(error.what()));
    }
}

}  // namespace zh
