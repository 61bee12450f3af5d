// However long a user goes round the screens, the programs stay the same size.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "ptyscreen.h"

namespace {

struct outcome {
    int status;
    long rss_kib;
    std::string last_rows;
};

outcome scripted(const std::string& program, const std::string& script, bool with_map) {
    std::string dir = pty::scratch_dir();
    pty::write_file(dir + "/answers", script);
    if (with_map) pty::write_file(dir + "/demo-map", pty::read_file(EXAMPLE_MAP));
    pty::launch l;
    l.argv = {program};
    l.cwd = dir;
    l.faketime = "@1992-02-14 10:00:00 x100";
    l.stdin_file = dir + "/answers";
    pty::screen s(l);
    int st = s.wait_exit(120);
    return {st, s.max_rss_kib(), s.dump()};
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Peak memory may differ by what the C library and the terminal buffers
// happen to touch, never by the number of rounds.
constexpr long slack_kib = 256;

TEST(Endurance, Gridpin2RejectedTenThousandTimes) {
    const std::string map = "73\n0\n0\n73\n7\n30\n\n43\n7\n30\n43\n0\n0\n\n400\n550\n\n";
    const std::string rejected = "Again\n1\n2\nx";
    const std::string accepted = "Done\n275\n200\n\n";
    outcome few = scripted(GRIDPIN2, map + repeat(rejected, 10) + accepted, false);
    outcome many = scripted(GRIDPIN2, map + repeat(rejected, 10000) + accepted, false);
    ASSERT_TRUE(WIFEXITED(many.status) && WEXITSTATUS(many.status) == 0) << many.status;
    EXPECT_NE(many.last_rows.find("43 degrees 3 minutes 44 seconds North."), std::string::npos);
    EXPECT_LE(many.rss_kib, few.rss_kib + slack_kib) << few.rss_kib << " KiB after 10 rounds";
}

TEST(Endurance, Gridpin3demoMenuAndRejectedEntriesTenThousandTimes) {
    const std::string start = "demo\n\n";
    const std::string rejected = "Again\n1 2\nx";
    const std::string located = "Done\n275 200\n\n c";  // result screen, then the menu
    auto run = [&](int n) {
        return scripted(GRIDPIN3DEMO, start + repeat(rejected, n) + located + repeat("q", n) + "x", true);
    };
    outcome few = run(10);
    outcome many = run(10000);
    ASSERT_TRUE(WIFEXITED(many.status) && WEXITSTATUS(many.status) == 0) << many.status;
    EXPECT_NE(many.last_rows.find("Use and alter it under the MIT licence."), std::string::npos);
    EXPECT_LE(many.rss_kib, few.rss_kib + slack_kib) << few.rss_kib << " KiB after 10 rounds";
}

}  // namespace
