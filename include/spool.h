#pragma once
// Bytes set aside while a file is written over in place: its new contents
// until they go in, and the old bytes they cover until they are in, so that
// a failed write can put those back. They go to a file without a name, in
// the target's folder or else the folder for temporaries, so that memory
// stays flat however large the file; only where no such file can be made
// or written to (a full disk) are they held in memory, and then only up to
// in_memory_at_most bytes.
#include <cstddef>
#include <string>
#include <vector>

namespace con {

class spool {
public:
    static constexpr std::size_t in_memory_at_most = 64 * 1024;

    spool() = default;
    ~spool() { clear(); }
    spool(const spool&) = delete;
    spool& operator=(const spool&) = delete;

    // Starts empty, in a file of its own beside the folder near or in
    // $TMPDIR (/tmp without it); in memory when neither can have one.
    void start(const std::string& near);
    // Starts empty in memory: why is the error that keeps it from a file.
    void start_in_memory(int why);
    // Takes over fd, whose first size bytes are the contents so far.
    void adopt(int fd, std::size_t size);
    // False with errno when the bytes cannot be held.
    bool add(const void* bytes, std::size_t n);
    // n bytes from offset at, which the spool holds.
    bool read(std::size_t at, void* bytes, std::size_t n) const;
    std::size_t size() const { return size_; }
    void clear();

private:
    int fd_ = -1;
    std::vector<unsigned char> held_;
    std::size_t size_ = 0;
    int why_ = 0;  // why the bytes are in memory
};

}  // namespace con
