#include "run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace mapt {

outcome run(const std::string& dir, const std::vector<std::string>& argv, const std::string& input) {
    // Files rather than pipes: nothing to deadlock on, whatever the sizes.
    std::string in = dir + "/.stdin", out = dir + "/.stdout", err = dir + "/.stderr";
    write_file(in, input);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        alarm(60);  // a run that hangs ends, killed, instead of holding up the tests
        int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
            e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (i < 0 || o < 0 || e < 0) _exit(126);
        dup2(i, 0), dup2(o, 1), dup2(e, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    outcome r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = read_file(out);
    r.err = read_file(err);
    std::remove(in.c_str()), std::remove(out.c_str()), std::remove(err.c_str());
    return r;
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Appended, not "p" + std::to_string(i): GCC 12 at -O3 takes that insertion
// at the front for a copy that may overlap (-Wrestrict).
std::string point_name(std::size_t i) {
    std::string name(1, 'p');
    name += std::to_string(i);
    return name;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from < s.size()) {
        std::size_t at = s.find(sep, from);
        if (at == std::string::npos) at = s.size();
        out.push_back(s.substr(from, at - from));
        from = at + 1;
    }
    return out;
}

std::vector<std::pair<double, double>> cs2cs_lonlat(const std::string& dir, const std::string& from,
                                                    const std::string& to,
                                                    const std::vector<std::pair<double, double>>& lonlat) {
    std::string in;
    char line[96];
    for (auto [lon, lat] : lonlat) std::snprintf(line, sizeof line, "%.12f %.12f\n", lat, lon), in += line;
    outcome r = run(dir, {"/usr/bin/cs2cs", "-f", "%.12f", from, to}, in);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::pair<double, double>> out;
    for (const std::string& l : split(r.out, '\n')) {
        double lat, lon;
        EXPECT_EQ(std::sscanf(l.c_str(), "%lf %lf", &lat, &lon), 2) << l;
        out.emplace_back(lon, lat);
    }
    return out;
}

std::vector<std::vector<std::string>> rows(const std::string& csv) {
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> lines = split(csv, '\n');
    for (std::size_t i = 1; i < lines.size(); ++i) out.push_back(split(lines[i], ','));
    return out;
}

temp_dir::temp_dir() {
    std::string t = (std::filesystem::temp_directory_path() / "gridpin-map-test.XXXXXX").string();
    if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp");
    path = t;
}

temp_dir::~temp_dir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void on_example_map::SetUp() { write_file(map, read_file(EXAMPLE_MAP)); }

outcome on_example_map::gm(std::vector<std::string> args, const std::string& input) {
    args.insert(args.begin(), GRIDPIN_MAP);
    return run(dir.path, args, input);
}

}  // namespace mapt
