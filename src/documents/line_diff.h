#pragma once
// The lines one text has and another has not: a line diff for showing what
// an earlier version of a document holds against the version now. Myers'
// algorithm on the lines between the common start and end, whose cost grows
// with the number of changed lines; beyond `mostChanges` it stops looking
// for the shortest way and reports that whole middle part as removed and
// added, so that a document rewritten through and through costs no more than
// a bounded amount of time and memory.

#include "crypto/document_text.h"

#include <cstddef>
#include <vector>

namespace zh {

struct LineChange {
    enum class Kind {
        Removed,  // `line` is a line of the text before
        Added,    // `line` is a line of the text after
    };
    Kind kind = Kind::Removed;
    std::size_t line = 0;  // from 0

    bool operator==(const LineChange&) const = default;
};

struct LineDiff {
    // In the order of the texts: each removed line before the added lines
    // that take its place.
    std::vector<LineChange> changes;
    // False when the bound was reached: the changes are correct, but not
    // the fewest.
    bool shortest = true;
};

// With 1 000 changes Myers' way keeps about 4 MB of steps and compares at
// most (lines before + lines after) × 1 000 lines.
inline constexpr std::size_t kMostLineChanges = 1000;

LineDiff DiffLines(const DocumentText& before, const DocumentText& after,
                   std::size_t mostChanges = kMostLineChanges);

}  // namespace zh
