#pragma once
// How the programs end a message they show: an error box and the command
// line's standard error alike.

#include <QString>

namespace zh {

// The text with a full stop appended when its last character sorts after ".",
// so a text that ends in a sign such as "!" or ")" keeps it alone.
inline QString AsSentence(const QString& text)
{
    return !text.isEmpty() && text.back() > QLatin1Char('.') ? text + QLatin1Char('.') : text;
}

}  // namespace zh
