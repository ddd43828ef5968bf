#include "app/clipboard_guard.h"

#include "platform/secret_bytes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace zh {

QString ClipboardClearedMessage(const QDateTime& when)
{
    return QStringLiteral("Zwischenablage um %1 Uhr geleert").arg(when.toString(QStringLiteral("HH:mm")));
}

ClipboardGuard::ClipboardGuard(Clock& clock, std::chrono::seconds keep,
                               std::function<void(const QString&)> cleared)
    : clock_(clock)
    , keep_(keep)
    , cleared_(std::move(cleared))
    , alarm_(clock.makeAlarm([this] {
        if (clearIfOurs() && cleared_)
            cleared_(ClipboardClearedMessage(clock_.wallTime()));
    }))
{
}

ClipboardGuard::~ClipboardGuard()
{
    if (keep_.count() > 0)
        clearIfOurs();
    forget();
}

void ClipboardGuard::copy(const QString& text)
{
    forget();
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QLatin1String(kPasswordManagerHintFormat), QByteArray(kPasswordManagerHintSecret));
    QGuiApplication::clipboard()->setMimeData(data);
    if (keep_.count() == 0)
        return;  // nothing to compare with later
    ours_ = text;
    alarm_->ringAt(clock_.now() + keep_);
}

void ClipboardGuard::clearForLock()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Whatever is selected in our windows is ours: document text, a found line, a field.
    if (clipboard->supportsSelection() && clipboard->ownsSelection())
        clipboard->clear(QClipboard::Selection);
    clearIfOurs();  // with keep 0 nothing was noted, so the clipboard stays
}

bool ClipboardGuard::holdsOurs() const
{
    if (ours_.isNull())
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The text first: another program's clipboard is asked for the mark only when it matches.
    return data && data->text() == ours_ &&
        data->data(QLatin1String(kPasswordManagerHintFormat)) == kPasswordManagerHintSecret;
}

bool ClipboardGuard::clearIfOurs()
{
    const bool ours = holdsOurs();
    if (ours)
        QGuiApplication::clipboard()->clear();
    forget();
    return ours;
}

void ClipboardGuard::forget()
{
    alarm_->cancel();
    WipeSecret(ours_);
    ours_ = QString();
}

}  // namespace zh
