#pragma once
// A label whose changing text a screen reader hears: the label keeps its
// accessible name (what it is, e.g. "Rolle"), and its text becomes the
// accessible description too, whose change Qt reports to assistive tools.

#include <QString>

class QLabel;

namespace zh {

void SetSpokenText(QLabel* label, const QString& text);

}  // namespace zh
