#include "documents/line_diff.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>

namespace zh {

namespace {

// The lines of the part that differs, by hash first, so that most
// comparisons are of two numbers.
class Lines {
public:
    Lines(const DocumentText& text, std::size_t from, std::size_t to) : text_(text), from_(from)
    {
        hashes_.reserve(to - from);
        for (std::size_t i = from; i < to; ++i)
            hashes_.push_back(std::hash<std::string_view>{}(text.line(i)));
    }
    std::ptrdiff_t size() const { return std::ptrdiff_t(hashes_.size()); }
    bool same(std::ptrdiff_t i, const Lines& other, std::ptrdiff_t j) const
    {
        return hashes_[std::size_t(i)] == other.hashes_[std::size_t(j)] &&
            text_.line(from_ + std::size_t(i)) == other.text_.line(other.from_ + std::size_t(j));
    }

private:
    const DocumentText& text_;
    std::size_t from_;
    std::vector<std::size_t> hashes_;
};

void AddWhole(LineDiff& diff, LineChange::Kind kind, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        diff.changes.push_back({kind, i});
}

}  // namespace

LineDiff DiffLines(const DocumentText& before, const DocumentText& after, std::size_t mostChanges)
{
    // The common start and end cost nothing to find and need no search.
    std::size_t start = 0;
    while (start < before.lineCount() && start < after.lineCount() && before.line(start) == after.line(start))
        ++start;
    std::size_t endBefore = before.lineCount();
    std::size_t endAfter = after.lineCount();
    while (endBefore > start && endAfter > start && before.line(endBefore - 1) == after.line(endAfter - 1)) {
        --endBefore;
        --endAfter;
    }

    LineDiff diff;
    const Lines a(before, start, endBefore);
    const Lines b(after, start, endAfter);
    const std::ptrdiff_t n = a.size();
    const std::ptrdiff_t m = b.size();
    const std::ptrdiff_t most = std::min<std::ptrdiff_t>(n + m, std::ptrdiff_t(mostChanges));

    // v[k + offset]: the furthest x reached on diagonal k = x - y. steps[d]
    // keeps v of diagonals -(d-1)..d-1 as it was before step d, for the way back.
    const std::ptrdiff_t offset = most + 1;
    std::vector<std::ptrdiff_t> v(std::size_t(2 * most + 3), 0);
    std::vector<std::vector<std::ptrdiff_t>> steps;
    std::ptrdiff_t found = -1;
    for (std::ptrdiff_t d = 0; d <= most && found < 0; ++d) {
        if (d == 0)
            steps.emplace_back();
        else
            steps.emplace_back(v.begin() + (offset - d + 1), v.begin() + (offset + d));
        for (std::ptrdiff_t k = -d; k <= d; k += 2) {
            const bool down =
                k == -d || (k != d && v[std::size_t(offset + k - 1)] < v[std::size_t(offset + k + 1)]);
            std::ptrdiff_t x = down ? v[std::size_t(offset + k + 1)] : v[std::size_t(offset + k - 1)] + 1;
            std::ptrdiff_t y = x - k;
            while (x < n && y < m && a.same(x, b, y)) {
                ++x;
                ++y;
            }
            v[std::size_t(offset + k)] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }

    if (found < 0) {
        diff.shortest = false;
        AddWhole(diff, LineChange::Kind::Removed, start, endBefore);
        AddWhole(diff, LineChange::Kind::Added, start, endAfter);
        return diff;
    }

    // The way back from the end, one change per step; `commonAfter` marks a
    // change that common lines follow, where a run of changes ends.
    std::vector<bool> commonAfter;
    std::ptrdiff_t x = n;
    std::ptrdiff_t y = m;
    for (std::ptrdiff_t d = found; d > 0; --d) {
        const std::vector<std::ptrdiff_t>& previous = steps[std::size_t(d)];
        auto at = [&](std::ptrdiff_t k) { return previous[std::size_t(k + d - 1)]; };
        const std::ptrdiff_t k = x - y;
        const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
        const std::ptrdiff_t previousK = down ? k + 1 : k - 1;
        const std::ptrdiff_t previousX = at(previousK);
        const std::ptrdiff_t previousY = previousX - previousK;
        if (down)
            diff.changes.push_back({LineChange::Kind::Added, start + std::size_t(previousY)});
        else
            diff.changes.push_back({LineChange::Kind::Removed, start + std::size_t(previousX)});
        commonAfter.push_back(x > (down ? previousX : previousX + 1));
        x = previousX;
        y = previousY;
    }
    std::reverse(diff.changes.begin(), diff.changes.end());
    std::reverse(commonAfter.begin(), commonAfter.end());
    // Within a run of changes, the removed lines first.
    std::size_t run = 0;
    for (std::size_t i = 0; i < diff.changes.size(); ++i) {
        if (!commonAfter[i] && i + 1 < diff.changes.size())
            continue;
        std::stable_partition(diff.changes.begin() + std::ptrdiff_t(run),
                              diff.changes.begin() + std::ptrdiff_t(i + 1),
                              [](const LineChange& c) { return c.kind == LineChange::Kind::Removed; });
        run = i + 1;
    }
    return diff;
}

}  // namespace zh
