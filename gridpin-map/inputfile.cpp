#include "inputfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "failure.h"

namespace gpmap {

input_file::input_file(const std::string& path) {
    if (path == "-") {
        fd = 0;
        name = "standard input";
        return;
    }
    name = path;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw failure(status_bad_data, path, std::string("cannot open: ") + std::strerror(errno));
}

input_file::~input_file() {
    if (fd > 0) ::close(fd);
}

}  // namespace gpmap
