#include "platform/locale_compare.h"

#include "platform/cp1252.h"

#include <QCollator>
#include <QLocale>

namespace zh {
namespace {

// The C locale has no alphabetical order, only code points ("B" before "a");
// there the program's own language, German, gives the order.
QLocale CollationLocale()
{
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return QLocale(QLocale::German, QLocale::Germany);
    return system;
}

const QCollator& Collator()
{
    // One per thread: a collator prepares itself lazily and is not safe to share.
    thread_local const QCollator collator = [] {
        QCollator c(CollationLocale());
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    return collator;
}

}  // namespace

int CompareCaptions(QStringView a, QStringView b)
{
    const int result = Collator().compare(a, b);
    if (result != 0)
        return result;
    return a.compare(b);
}

int CompareCaptions(QByteArrayView a, QByteArrayView b)
{
    return CompareCaptions(QStringView(DecodeCp1252(a)), QStringView(DecodeCp1252(b)));
}

}  // namespace zh
