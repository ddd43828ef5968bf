#pragma once
// Window sizes that follow from the catalogue: the editor's tree is `Width`
// pixels wide and the editor grows with the number of nodes; the main
// window's tree panel is 20 pixels wider than the editor's tree.
//
// `Width` is taken as the file gives it; the arithmetic saturates instead of
// overflowing, so a hand-edited extreme value cannot wrap around.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zh {

struct EditorGeometry {
    int treeWidth = 0;     // Tree, docked at the left edge
    int groupBoxLeft = 0;  // the group box "ed", 10 pixels right of the tree
    int hintLeft = 0;      // the hint label, aligned with the group box
    int windowWidth = 0;   // tree width + 330, at least 510
    int windowHeight = 0;  // 18 per node + 75, from 190 to 600
};

namespace sizing_detail {
constexpr int Saturate(std::int64_t value)
{
    return int(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace sizing_detail

constexpr int MainTreePanelWidth(int width)
{
    return sizing_detail::Saturate(std::int64_t(width) + 20);
}

constexpr EditorGeometry EditorGeometryFor(int width, int nodeCount)
{
    using sizing_detail::Saturate;
    EditorGeometry g;
    g.treeWidth = width;
    g.groupBoxLeft = Saturate(std::int64_t(width) + 10);
    g.hintLeft = g.groupBoxLeft;
    g.windowWidth = Saturate(std::max<std::int64_t>(std::int64_t(width) + 330, 510));
    g.windowHeight = Saturate(std::clamp<std::int64_t>(std::int64_t(nodeCount) * 18 + 75, 190, 600));
    return g;
}

}  // namespace zh
