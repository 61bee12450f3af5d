#include "writefile.h"

#include <cerrno>
#include <cstring>

#include "failure.h"

namespace gpmap {

void file_failure(const std::string& path, const con::file_error& e) {
    if (e.code == EEXIST) throw failure(status_bad_data, path, "already exists (use --force to replace it)");
    std::string problem = e.what ? e.what : "cannot write";
    if (e.code) problem += std::string(": ") + std::strerror(e.code);
    throw failure(status_bad_data, path, problem);
}

void write_whole_file(const std::string& path, const void* data, std::size_t n, bool replace) {
    con::file_error e;
    if (!con::write_whole_file(path.c_str(), data, n, replace ? con::existing::replace : con::existing::refuse, &e))
        file_failure(path, e);
}

}  // namespace gpmap
