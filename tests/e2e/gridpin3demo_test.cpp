// gridpin3demo's screens and its map file, as a user meets them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "gridpin3demo_driver.h"

namespace {

TEST(Gridpin3demo, TheTypicalEvent) {
    g3::run r = g3::prepare();
    pty::screen s(r.how);
    ASSERT_TRUE(s.wait_row(11, "GRIDPIN")) << s.dump();
    EXPECT_FALSE(s.cursor_visible());
    g3::map_name(s);
    ASSERT_TRUE(s.wait_row(6, "Description: Test quad")) << s.dump();
    g3::accept_map(s);
    g3::location(s, "Test point", "275", "200");
    g3::result_screen(s, "Test point");
    EXPECT_EQ(s.row(8), " ║  73 degrees 3 minutes 45 seconds West.                     ║");
    EXPECT_EQ(s.row(9), " ║  43 degrees 3 minutes 44 seconds North.                    ║");
    s.send(" ");
    g3::menu(s);
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_FALSE(s.cursor_visible());
    EXPECT_EQ(pty::read_file(r.dir + "/demo-map"), g3::example_map());
}

}  // namespace
