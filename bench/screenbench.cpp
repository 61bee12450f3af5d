// Screen-level benchmarks of gridpin2 and gridpin3demo on a pseudo-terminal:
// key-to-screen latency, start time, peak memory, file scale and writes per
// screen change, each printed beside its peer.
//
//   screenbench latency N        gridpin3demo menu, result and viewer; dialog's menu
//   screenbench start N          exec to first screen: both programs, the C floor, dialog
//   screenbench memory N         peak RSS of whole gridpin3demo runs and of the C floor
//   screenbench scale RUNS APPENDS SIZE...   viewer's first page and appends by file size
//   screenbench writes           strace counts of writes per screen change
//
// Programs come from GRIDPIN2, GRIDPIN3DEMO, FIRSTSCREEN, DEMO_MAP; WORKDIR is
// a scratch folder of our own.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pty.h"

using bench::child;
using bench::env_or;
using bench::now_ms;

namespace {

const std::string faketime_lib = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
const std::string fast_clock = "FAKETIME=@1992-02-14 10:00:00 x1000";

std::string g2() { return env_or("GRIDPIN2", "gridpin2"); }
std::string g3() { return env_or("GRIDPIN3DEMO", "gridpin3demo"); }
std::string workdir() { return env_or("WORKDIR", "/tmp/gridpin-bench"); }

std::vector<std::string> fast_env() { return {"LD_PRELOAD=" + faketime_lib, fast_clock, "TERM=xterm"}; }

// Screen tails: the last bytes of each screen, as the terminal sends them
// ("\n" arrives as CR LF).
const std::string map_prompt = "\033[1mEnter map file name: \033[0m";
const std::string confirm = "any key to re-enter.";
const std::string name_prompt = "Location name: ";
const std::string south_prompt = "Distance from South margin: ";
const std::string east_prompt = "Distance from East margin: ";
const std::string result_tail = "\"F\" to file, any key to continue.";
const std::string menu_tail = "\"X\" to exit.";
const std::string file_prompt = "Enter coordinate file name: ";
const std::string store_tail = "Any key to select new coordinate file.\r\n";
const std::string page_tail = "Press any key for next location.\r\n\r\n\r\n";
const std::string title_tail = "  \033[1m\033[5mGRIDPIN\033[0m  \r\n";

void step(child& c, const std::string& keys, const std::string& tail, const char* what) {
    c.send(keys);
    if (c.until_tail(tail) < 0)
        throw std::runtime_error(std::string("no ") + what + " after " + std::to_string(keys.size()) +
                                 " keys; last output: " + c.since_mark().substr(0, 300));
}

// Times one key: from its write into the terminal to the screen's last byte.
double timed(child& c, const std::string& key, const std::string& tail, const char* what) {
    double t0 = now_ms();
    c.send(key);
    double t1 = c.until_tail(tail);
    if (t1 < 0) throw std::runtime_error(std::string("no ") + what + "; got: " + c.since_mark().substr(0, 300));
    return t1 - t0;
}

std::string fresh_dir(const std::string& name) {
    std::string d = workdir() + "/" + name;
    std::string cmd = "rm -rf '" + d + "' && mkdir -p '" + d + "' && cp '" +
                      env_or("DEMO_MAP", "demo-map") + "' '" + d + "/demo-map'";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("cannot make " + d);
    return d;
}

const std::string record =
    "\r\nLocation: P\r\nMap-file: demo-map\r\nEntered: 2-14-1992\r\n"
    "73 degrees 3 minutes 45 seconds West.\r\n43 degrees 3 minutes 44 seconds North.\r\n";

// A coordinate file of whole records, at least bytes long; large ones are
// written a mebibyte at a time.
// Gives the number of records.
long long make_coordinate_file(const std::string& path, long long bytes) {
    std::string block;
    while (static_cast<long long>(block.size()) < std::min<long long>(bytes, 1 << 20)) block += record;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    long long done = 0;
    while (done < bytes) {
        ssize_t w = ::write(fd, block.data(), block.size());
        if (w <= 0) throw std::runtime_error("short write on " + path);
        done += w;
    }
    ::close(fd);
    return done / static_cast<long long>(record.size());
}

// From the title to the plot-another menu, through one located point.
void to_result(child& c) {
    if (c.until_tail(map_prompt) < 0) throw std::runtime_error("no map prompt: " + c.out.substr(0, 200));
    step(c, "demo\r", confirm, "map confirmation");
    step(c, "\r", name_prompt, "location entry");
    step(c, "P\r", south_prompt, "South prompt");
    step(c, "275\r", east_prompt, "East prompt");
    step(c, "200\r", confirm, "location confirmation");
    step(c, "\r", result_tail, "result screen");
}

void print_row(const char* what, const bench::stats& s, const char* unit = "ms") {
    std::printf("  %-46s median %8.4f %s  p99 %8.4f %s  min %8.4f %s\n", what, s.median, unit, s.p99, unit,
                s.min, unit);
}

// --- latency -------------------------------------------------------------------

int latency(int n) {
    std::string dir = fresh_dir("latency");
    make_coordinate_file(dir + "/coords", static_cast<long long>(record.size()) * (n + 2));

    std::vector<double> menu, result, page, result_shm;
    // From the menu, n locations, each timed from its Enter to its result screen.
    auto results_after_enter = [&](child& c) {
        std::vector<double> times;
        for (int i = 0; i < n; ++i) {
            step(c, "s", name_prompt, "location entry");
            step(c, "P\r", south_prompt, "South prompt");
            step(c, "275\r", east_prompt, "East prompt");
            step(c, "200\r", confirm, "location confirmation");
            times.push_back(timed(c, "\r", result_tail, "result screen after Enter"));
            step(c, " ", menu_tail, "menu");
        }
        return times;
    };
    {
        child c({g3()}, dir, fast_env());
        to_result(c);
        step(c, " ", menu_tail, "menu");
        for (int i = 0; i < n; ++i) menu.push_back(timed(c, "q", menu_tail, "menu after a key"));
        result = results_after_enter(c);
        // The same on a folder in memory, where the map file's flush to disk
    // costs nothing: the difference is what the disk takes.
    {
        std::string shm = "/dev/shm/gridpin-bench-" + std::to_string(getpid());
        std::string cmd = "mkdir -p '" + shm + "' && cp '" + dir + "/demo-map' '" + shm + "/'";
        if (std::system(cmd.c_str()) == 0) {
            child s({g3()}, shm, fast_env());
            to_result(s);
            step(s, " ", menu_tail, "menu");
            result_shm = results_after_enter(s);
            s.kill_now();
        }
        cmd = "rm -rf '" + shm + "'";
        (void)!std::system(cmd.c_str());
    }
    // The coordinate file is named once; the viewer then pages it.
        step(c, "q", menu_tail, "menu");
        step(c, "x", "", "sign-off");
        c.wait_exit();
    }
    {
        child c({g3()}, dir, fast_env());
        to_result(c);
        step(c, "f", file_prompt, "file name prompt");
        step(c, "coords\r", store_tail, "store prompt");
        step(c, "\r", result_tail, "result after storing");
        step(c, " ", menu_tail, "menu");
        step(c, "c", page_tail, "viewer's first page");
        for (int i = 0; i < n; ++i) page.push_back(timed(c, " ", page_tail, "viewer page"));
        c.kill_now();
    }

    // The peer: dialog's menu, the highlight moved down and up. ncurses
    // sends only what changed, so each key's answer is learnt once and then
    // awaited by its length.
    std::vector<double> peer;
    {
        child c({"/usr/bin/dialog", "--menu", "Plot another location?", "15", "50", "4", "S", "same map", "N",
                 "new map", "C", "view coordinate file", "X", "exit"},
                dir, {"TERM=xterm"});
        c.drain(300);
        const std::string down = "\033OB", up = "\033OA";
        c.send(down);
        c.drain(200);
        std::size_t n_down = c.since_mark().size();
        c.send(up);
        c.drain(200);
        std::size_t n_up = c.since_mark().size();
        if (n_down == 0 || n_up == 0) throw std::runtime_error("dialog did not answer its keys");
        for (int i = 0; i < n; ++i) {
            bool is_down = i % 2 == 0;
            double t0 = now_ms();
            c.send(is_down ? down : up);
            double t1 = c.until_count(is_down ? n_down : n_up);
            if (t1 < 0) throw std::runtime_error("dialog stopped answering");
            peer.push_back(t1 - t0);
            // A longer answer than learnt would make the next key's count wrong.
            if (c.since_mark().size() != (is_down ? n_down : n_up)) throw std::runtime_error("dialog's answer changed length");
        }
        c.kill_now();
    }

    auto m = bench::summarise(menu), r = bench::summarise(result), p = bench::summarise(page),
         d = bench::summarise(peer);
    std::printf("Key to screen, %d keys each (target: median < 0.3 ms)\n", n);
    print_row("gridpin3demo plot-another menu after a key", m);
    print_row("gridpin3demo result screen after Enter", r);
    print_row("gridpin3demo viewer page after a key", p);
    if (!result_shm.empty()) print_row("  result after Enter, map file in /dev/shm", bench::summarise(result_shm));
    print_row("dialog --menu after an arrow key (peer)", d);
    std::printf("  ratio to peer (median): menu %.2f, result %.2f, viewer %.2f\n", m.median / d.median,
                r.median / d.median, p.median / d.median);
    return 0;
}

// --- start ---------------------------------------------------------------------

bench::stats start_of(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& tail, std::size_t count, int n) {
    std::vector<double> v;
    std::string dir = fresh_dir("start");
    for (int i = 0; i < n; ++i) {
        child c(argv, dir, env);
        // A busy machine may hand the first screen over together with the
        // next, so it is looked for anywhere, not only at the end.
        double t = count ? c.until_count(count) : (c.until_text(tail) ? now_ms() : -1);
        if (t < 0) throw std::runtime_error("no first screen from " + argv[0] + " in run " + std::to_string(i) + ", got " + std::to_string(c.out.size()) + " bytes");
        v.push_back(t - c.exec_ms);
        c.kill_now();
    }
    return bench::summarise(v);
}

int start(int n) {
    std::string fs = env_or("FIRSTSCREEN", "firstscreen");
    std::vector<std::string> plain = {"TERM=xterm"};
    std::vector<std::string> info = {"/usr/bin/dialog", "--infobox", "GRIDPIN", "3", "13"};
    // dialog's screen is learnt once, all it writes before it ends.
    std::size_t info_bytes;
    {
        child c(info, workdir(), plain);
        c.wait_exit();
        c.drain(100);
        info_bytes = c.out.size();
    }
    std::printf("Start, exec to the first screen's last byte, %d runs (target: within 1.5x the C program)\n", n);
    auto c0 = start_of({fs}, plain, title_tail, 0, n);
    auto a = start_of({g3()}, plain, title_tail, 0, n);
    auto b = start_of({g2()}, plain, title_tail, 0, n);
    auto d = start_of(info, plain, "", info_bytes, n);
    auto cf = start_of({fs}, fast_env(), title_tail, 0, n);
    auto af = start_of({g3()}, fast_env(), title_tail, 0, n);
    print_row("C program writing that screen (floor)", c0);
    print_row("gridpin3demo", a);
    print_row("gridpin2", b);
    print_row("dialog --infobox (peer)", d);
    print_row("C program under faketime", cf);
    print_row("gridpin3demo under faketime", af);
    std::printf("  ratio to the C program (median): gridpin3demo %.2f, gridpin2 %.2f, dialog %.2f; "
                "under faketime gridpin3demo %.2f\n",
                a.median / c0.median, b.median / c0.median, d.median / c0.median, af.median / cf.median);
    std::printf("  ratio to dialog (median): gridpin3demo %.2f\n", a.median / d.median);
    return 0;
}

// --- memory --------------------------------------------------------------------

long whole_run_kib(bool fast) {
    std::string dir = fresh_dir("memory");
    long long records = make_coordinate_file(dir + "/coords", 1024) + 1;  // and the one stored below
    std::vector<std::string> env = fast ? fast_env() : std::vector<std::string>{"TERM=xterm"};
    env.push_back("GRIDPIN_PRINTER=" + dir + "/printer");
    child c({g3()}, dir, env);
    if (c.until_tail(map_prompt, 20000) < 0) throw std::runtime_error("no map prompt");
    step(c, "demo\r", confirm, "map confirmation");
    step(c, "\r", name_prompt, "location entry");
    step(c, "P\r", south_prompt, "South prompt");
    step(c, "275\r", east_prompt, "East prompt");
    step(c, "200\r", confirm, "location confirmation");
    step(c, "\r", result_tail, "result screen");
    step(c, "p", result_tail, "result after printing");
    step(c, "f", file_prompt, "file name prompt");
    step(c, "coords\r", store_tail, "store prompt");
    step(c, "\r", result_tail, "result after storing");
    step(c, " ", menu_tail, "menu");
    step(c, "c", page_tail, "viewer");
    for (long long i = 1; i < records; ++i) step(c, " ", page_tail, "viewer page");
    step(c, " ", result_tail, "result after the viewer");
    step(c, " ", menu_tail, "menu");
    step(c, "x", "", "sign-off");
    if (c.wait_exit() < 0) throw std::runtime_error("gridpin3demo did not end");
    return c.usage.ru_maxrss;
}

long floor_kib(bool fast) {
    child c({env_or("FIRSTSCREEN", "firstscreen")}, workdir(),
            fast ? fast_env() : std::vector<std::string>{"TERM=xterm"});
    c.wait_exit();
    return c.usage.ru_maxrss;
}

long median_of(std::vector<long> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int memory(int n, bool real_clock) {
    std::vector<long> g, f, gf, ff;
    for (int i = 0; i < n; ++i) {
        gf.push_back(whole_run_kib(true));
        ff.push_back(floor_kib(true));
        f.push_back(floor_kib(false));
    }
    std::printf("Peak RSS (target: a whole gridpin3demo run within 1.5x the C program)\n");
    std::printf("  %-46s %6ld KiB\n", "C program writing the first screen", median_of(f));
    if (real_clock) {
        for (int i = 0; i < 3; ++i) g.push_back(whole_run_kib(false));
        std::printf("  %-46s %6ld KiB   ratio %.2f (median of 3)\n", "gridpin3demo whole run (real pauses)",
                    median_of(g), static_cast<double>(median_of(g)) / median_of(f));
    }
    std::printf("  %-46s %6ld KiB\n", "C program under faketime", median_of(ff));
    std::printf("  %-46s %6ld KiB   ratio %.2f\n", "gridpin3demo whole run under faketime", median_of(gf),
                static_cast<double>(median_of(gf)) / median_of(ff));
    return 0;
}

// --- scale ---------------------------------------------------------------------

int scale(int runs, int appends, const std::vector<long long>& sizes) {
    std::printf("File scale: %d runs per size, %d appends each (target: the same within noise)\n", runs, appends);
    struct row {
        long long size;
        bench::stats page, append;
        long rss;
    };
    std::vector<row> rows;
    for (long long size : sizes) {
        std::string dir = fresh_dir("scale");
        double t0 = now_ms();
        make_coordinate_file(dir + "/coords", size);
        double made = now_ms() - t0;
        struct stat st;
        stat((dir + "/coords").c_str(), &st);
        std::vector<double> page, append;
        std::vector<long> rss;
        for (int r = 0; r < runs; ++r) {
            child c({g3()}, dir, fast_env());
            to_result(c);
            step(c, "f", file_prompt, "file name prompt");
            step(c, "coords\r", store_tail, "store prompt");
            append.push_back(timed(c, "\r", result_tail, "result after an append"));
            for (int a = 1; a < appends; ++a) {
                step(c, "f", store_tail, "store prompt");
                append.push_back(timed(c, "\r", result_tail, "result after an append"));
            }
            step(c, " ", menu_tail, "menu");
            page.push_back(timed(c, "c", page_tail, "viewer's first page"));
            c.kill_now();
            rss.push_back(c.usage.ru_maxrss);
        }
        rows.push_back({static_cast<long long>(st.st_size), bench::summarise(page), bench::summarise(append),
                        median_of(rss)});
        std::printf("  coordinate file of %lld bytes (made in %.0f ms)\n", static_cast<long long>(st.st_size), made);
        print_row("viewer's first page after \"C\"", rows.back().page);
        print_row("one record appended, Enter to result screen", rows.back().append);
        std::printf("  %-46s %6ld KiB\n", "peak RSS of the run", rows.back().rss);
        unlink((dir + "/coords").c_str());
    }
    if (rows.size() >= 2) {
        const row &s = rows.front(), &l = rows.back();
        std::printf("  ratio largest/smallest (median): first page %.2f, append %.2f, peak RSS %.2f\n",
                    l.page.median / s.page.median, l.append.median / s.append.median,
                    static_cast<double>(l.rss) / s.rss);
    }
    return 0;
}

// --- writes --------------------------------------------------------------------

struct segment {
    int writes = 0;
    std::string text;  // as strace shows it
};

// Splits a trace at every input read and pause: the output between two of
// them is one screen change.
std::vector<segment> segments_of(const std::string& log) {
    std::ifstream in(log);
    std::vector<segment> segs;
    segment cur;
    std::string line;
    auto close = [&] {
        if (cur.writes) segs.push_back(cur);
        cur = {};
    };
    while (std::getline(in, line)) {
        std::size_t sp = line.find(' ');
        std::string call = sp == std::string::npos ? line : line.substr(sp + 1);
        if (call.rfind("read(0,", 0) == 0 || call.rfind("nanosleep(", 0) == 0 ||
            call.rfind("clock_nanosleep(", 0) == 0 || call.rfind("poll([{fd=0", 0) == 0 ||
            call.rfind("exit_group(", 0) == 0)
            close();
        else if (call.rfind("write(1,", 0) == 0) {
            ++cur.writes;
            cur.text += call;
        }
    }
    close();
    return segs;
}

struct label {
    const char* marker;
    const char* also;  // a second marker that must be there too, or null
    const char* name;
};

const std::vector<label> g3_labels = {
    {"under the MIT licence", nullptr, "sign-off"},
    {"GRIDPIN\\33[0m", nullptr, "title, first box"},
    {"Written by", nullptr, "title, second box"},
    {"Version 3.0 Demo", nullptr, "title, third box"},
    {"Enter map file name", nullptr, "map selection: name prompt"},
    {"Description:", nullptr, "map selection: description, confirmation"},
    {"Demo-map not on drive", nullptr, "map selection: map missing"},
    {"Enter Location Data", nullptr, "location entry: box, name prompt"},
    {"Distance from South", nullptr, "location entry: South prompt"},
    {"Distance from East", nullptr, "location entry: East prompt"},
    {"any key to re-enter", nullptr, "location entry: confirmation"},
    {"Data from coordinate file", nullptr, "viewer: heading, first page"},
    {"Press any key for next", nullptr, "viewer: next page"},
    {"Output coordinates?", nullptr, "result screen"},
    {"Enter coordinate file name", nullptr, "file output: name prompt"},
    {"to store data in", nullptr, "file output: store prompt"},
    {"Plot another location", "\\33[2J", "plot-another menu, cleared"},
    {"Plot another location", nullptr, "plot-another menu on the result"},
};

const std::vector<label> g2_labels = {
    {"Coordinates for", nullptr, "result and sign-off"},
    {"GRIDPIN\\33[0m", nullptr, "title, first box"},
    {"Written by", nullptr, "title, second box"},
    {"Version 2.0", nullptr, "title, third box"},
    {"Eastern Longitude", nullptr, "longitude entry: heading, degrees"},
    {"Western Longitude", nullptr, "longitude entry: West heading, degrees"},
    {"Northern Latitude", nullptr, "latitude entry: heading, degrees"},
    {"Southern Latitude", nullptr, "latitude entry: South heading, degrees"},
    {"Enter minutes", nullptr, "boundary entry: minutes prompt"},
    {"Enter seconds", nullptr, "boundary entry: seconds prompt"},
    {"Input OK?", nullptr, "entry screen: confirmation"},
    {"Width in mm", nullptr, "map-size entry: heading, width"},
    {"Height in mm", nullptr, "map-size entry: height"},
    {"Location:\\33[0m", nullptr, "location entry: heading, name"},
    {"Distance from South", nullptr, "location entry: South prompt"},
    {"Distance from East", nullptr, "location entry: East prompt"},
};

struct tally {
    int changes = 0, writes = 0, most = 0;
};

// Runs the steps under strace and adds each screen change to its label.
void traced(const std::string& program, const std::vector<std::pair<std::string, std::string>>& steps,
            const std::vector<label>& labels, std::map<std::string, tally>& out, std::vector<std::string>& order,
            int& unlabelled, bool with_map = true) {
    std::string dir = fresh_dir("writes");
    if (!with_map) unlink((dir + "/demo-map").c_str());
    make_coordinate_file(dir + "/coords", static_cast<long long>(record.size()) * 2);
    std::string log = dir + "/trace";
    child c({"/usr/bin/strace", "-f", "-qq", "-o", log, "-s", "65536", "-e",
             "trace=read,write,nanosleep,clock_nanosleep,poll,exit_group", "-E", "LD_PRELOAD=" + faketime_lib, "-E",
             fast_clock, "-E", "GRIDPIN_PRINTER=" + dir + "/printer", program},
            dir, {"TERM=xterm"});
    for (const auto& [keys, tail] : steps) {
        if (!keys.empty()) c.send(keys);
        if (!tail.empty() && c.until_tail(tail, 30000) < 0)
            throw std::runtime_error("traced run stuck waiting for " + tail + "; got " + c.since_mark().substr(0, 300));
    }
    if (c.wait_exit(30000) < 0) throw std::runtime_error(program + " did not end under strace");
    for (const segment& s : segments_of(log)) {
        const char* name = nullptr;
        for (const label& l : labels)
            if (s.text.find(l.marker) != std::string::npos && (!l.also || s.text.find(l.also) != std::string::npos)) {
                name = l.name;
                break;
            }
        if (!name) {
            ++unlabelled;
            std::fprintf(stderr, "unlabelled screen change: %.200s\n", s.text.c_str());
            continue;
        }
        tally& t = out[name];
        if (!t.changes) order.push_back(name);
        ++t.changes;
        t.writes += s.writes;
        t.most = std::max(t.most, s.writes);
    }
}

int writes() {
    using steps = std::vector<std::pair<std::string, std::string>>;
    std::map<std::string, tally> t3, t2;
    std::vector<std::string> o3, o2;
    int unlabelled = 0;
    // Every screen of gridpin3demo: a rejected map and location, the
    // printer, the file, the menu on the result and alone, the viewer, "N",
    // the sign-off.
    steps s3 = {
        {"", map_prompt},          {"demo\r", confirm},       {"x", map_prompt},       {"demo\r", confirm},
        {"\r", name_prompt},       {"A\r", south_prompt},     {"1\r", east_prompt},    {"2\r", confirm},
        {"x", name_prompt},        {"P\r", south_prompt},     {"275\r", east_prompt},  {"200\r", confirm},
        {"\r", result_tail},       {"p", result_tail},        {"f", file_prompt},      {"coords\r", store_tail},
        {"\r", result_tail},       {" ", menu_tail},          {"q", menu_tail},        {"c", page_tail},
        {" ", page_tail},          {" ", page_tail},          {" ", result_tail},      {" ", menu_tail},
        {"n", map_prompt},         {"demo\r", confirm},       {"\r", name_prompt},     {"Q\r", south_prompt},
        {"1\r", east_prompt},      {"2\r", confirm},          {"\r", result_tail},     {" ", menu_tail},
        {"x", ""},
    };
    traced(g3(), s3, g3_labels, t3, o3, unlabelled);
    traced(g3(), {{"", map_prompt}, {"demo\r", ""}}, g3_labels, t3, o3, unlabelled, false);  // no map file
    steps s2 = {
        {"", "Enter degrees:"},  {"73\r", "Enter minutes:"}, {"0\r", "Enter seconds:"}, {"0\r", "Enter degrees:"},
        {"73\r", "Enter minutes:"}, {"7\r", "Enter seconds:"}, {"30\r", "re-enter."},   {"x", "Enter degrees:"},
        {"73\r", "Enter minutes:"}, {"0\r", "Enter seconds:"}, {"0\r", "Enter degrees:"}, {"73\r", "Enter minutes:"},
        {"7\r", "Enter seconds:"}, {"30\r", "re-enter."},   {"\r", "Enter degrees:"},  {"43\r", "Enter minutes:"},
        {"7\r", "Enter seconds:"}, {"30\r", "Enter degrees:"}, {"43\r", "Enter minutes:"}, {"0\r", "Enter seconds:"},
        {"0\r", "re-enter."},    {"\r", "Width in mm:"},   {"400\r", "Height in mm:"}, {"550\r", "re-enter."},
        {"\r", "\033[1mLocation:\033[0m"}, {"P\r", "South margin in mm:"}, {"275\r", "East margin in mm:"},
        {"200\r", "re-enter."},  {"\r", ""},
    };
    traced(g2(), s2, g2_labels, t2, o2, unlabelled);

    bool all_one = unlabelled == 0;
    auto show = [&](const char* prog, const std::map<std::string, tally>& t, const std::vector<std::string>& o) {
        std::printf("  %s\n", prog);
        for (const auto& name : o) {
            const tally& x = t.at(name);
            std::printf("    %-44s changes %3d  writes %3d  most in one change %d%s\n", name.c_str(), x.changes,
                        x.writes, x.most, x.most == 1 ? "" : "  <- more than one");
            all_one = all_one && x.most == 1;
        }
    };
    std::printf("Writes to the terminal per screen change (target: 1 for every screen)\n");
    show("gridpin3demo", t3, o3);
    show("gridpin2", t2, o2);
    if (unlabelled) std::printf("  %d screen changes matched no known screen\n", unlabelled);
    std::printf("  every screen change in one write: %s\n", all_one ? "yes" : "NO");
    return all_one ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    auto num = [&](std::size_t i, long long d) { return a.size() > i ? std::atoll(a[i].c_str()) : d; };
    ::mkdir(workdir().c_str(), 0755);
    try {
        if (a.empty()) throw std::runtime_error("usage: screenbench latency|start|memory|scale|writes ...");
        if (a[0] == "latency") return latency(static_cast<int>(num(1, 1000)));
        if (a[0] == "start") return start(static_cast<int>(num(1, 200)));
        if (a[0] == "memory") return memory(static_cast<int>(num(1, 5)), num(2, 1) != 0);
        if (a[0] == "scale") {
            std::vector<long long> sizes;
            for (std::size_t i = 3; i < a.size(); ++i) sizes.push_back(std::atoll(a[i].c_str()));
            if (sizes.empty()) sizes = {1024, 1LL << 30};
            return scale(static_cast<int>(num(1, 10)), static_cast<int>(num(2, 10)), sizes);
        }
        if (a[0] == "writes") return writes();
        throw std::runtime_error("unknown benchmark " + a[0]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "screenbench %s: %s\n", a.empty() ? "" : a[0].c_str(), e.what());
        return 2;
    }
}
