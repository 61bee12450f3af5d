// A sheet's edges through the real program: pin's on_map holds only for
// points on the sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run.h"

namespace {

using namespace mapt;

class SheetEdges : public on_example_map {
protected:
    void copy_example(const std::string& name) { write_file(dir / name, read_file(std::string(EXAMPLES) + "/" + name)); }
};

// A sheet that reaches the 180th meridian from the East.
const std::string west_of_180 =
    "west = \"180 0 0 W\"\neast = \"179 30 0 W\"\nsouth = \"65 0 0 N\"\nnorth = \"65 15 0 N\"\n"
    "width = 470\nheight = 930\ndatum = \"WGS84\"\nprojection = \"tm\"\n";

// on_map follows from the readings and the sheet: a point on the far side
// of the globe, where the projection folds back onto the paper, is not on it.
TEST_F(SheetEdges, PinCallsOnlyPointsOnTheSheetOnTheMap) {
    copy_example("mill-pond.sheet");
    write_file(dir / "w180.sheet", west_of_180);
    struct pin_case {
        std::string sheet, input;
        std::vector<std::string> on_map;
    } cases[] = {
        {"mill-pond.sheet", "far,179.45,44.2\ninside,-72.55,44.2\nnorth,-72.55,44.3\n", {"false", "true", "false"}},
        {"mill-pond.sheet", "far,60TXP9576797005\ninside,18TXP9503395846\n", {"false", "true"}},
        // 180 is the sheet's West boundary, 179.99 East just beyond it.
        {"w180.sheet", "edge,180,65.1\nbeyond,179.99,65.1\ninside,-179.75,65.1\nedge-w,-180,65.1\n",
         {"true", "false", "true", "true"}},
    };
    for (const pin_case& c : cases) {
        SCOPED_TRACE(c.sheet + ": " + c.input);
        outcome r = gm({"pin", c.sheet, "--datum", "map"}, c.input);
        ASSERT_EQ(r.status, 0) << r.err;
        auto got = rows(r.out);
        ASSERT_EQ(got.size(), c.on_map.size()) << r.out;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].at(3), c.on_map[i]) << got[i][0] << ": " << r.out;
    }
    // The 180th meridian either way round is the one edge.
    outcome a = gm({"pin", "w180.sheet", "--datum", "map"}, "a,180,65.1\n"),
            b = gm({"pin", "w180.sheet", "--datum", "map"}, "a,-180,65.1\n");
    EXPECT_EQ(a.out, b.out);
}

}  // namespace
