#pragma once
// The about box: version, description and legal notice from the program's
// version resource.

#include "platform/version_info.h"

#include <QString>

namespace zh {

class Dialogs;

// The box's text: "Version: <version> ", "(<description>)" and the legal
// notice, on three lines. Missing values are empty.
QString VersionInfoText(const VersionResource& resource);

// Shows the text in the information box; a program without a version
// resource shows nothing.
void ShowVersionInfo(Dialogs& dialogs, const VersionResource& resource);

}  // namespace zh
