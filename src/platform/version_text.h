#pragma once
// The answer to --version, the same for both programs: name, version and
// legal notice from the version resource.

#include "platform/version_info.h"

#include <QString>

namespace zh {

// "program version" on the first line, as man-page tools expect, then the notice.
QString VersionText(const QString& program, const VersionResource& resource = VersionResource::ofProgram());

}  // namespace zh
