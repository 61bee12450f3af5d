#pragma once
// Writing a user's file without taking anything from them. Only a regular
// file is ever written; its owner, group, mode and hard links, and the
// symbolic links that lead to it, stay as they were; a write goes in whole
// or leaves the file as it was wherever the system allows it; and no
// temporary file outlives the program. Nothing here ever waits on a FIFO
// or wakes a device.
#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

namespace con {

// Why a file could not be written or read: the step that failed, in words
// fit for a message, and the system's error code (0 when the words say it
// all, as "not a regular file").
struct file_error {
    const char* what = nullptr;
    int code = 0;
};

// What a replacement does with a file already there.
enum class existing { refuse, replace };

// The new contents of a file, written in pieces and put in place at once.
// A file the user owns alone, in a folder they may write, is replaced by a
// new one named only once it is whole and on disk. Any other writable file
// (another user's in a shared folder, one with several links or an access
// list, one in a folder the user may not write, one mounted on its name) is
// written over in place in one write at commit, so that it stays the same
// file; should that write fail, its old bytes are put back. In that case
// the new contents are held in memory until the commit.
class replacement {
public:
    replacement() = default;
    ~replacement();  // abandons what was not committed
    replacement(const replacement&) = delete;
    replacement& operator=(const replacement&) = delete;

    // Starts the new contents of path, following symbolic links to the file
    // they name (a dangling link's target is made). False, with error(), when
    // the file can be seen at once not to be writable: not a regular file, not
    // writable by the user, or there at all with existing::refuse.
    bool open(const char* path, existing policy);
    // Adds bytes to the new contents. A failure shows here or at commit.
    bool write(const void* bytes, std::size_t n);
    // Puts the new contents in place and on disk. False, with error(), leaves
    // the file as it was.
    bool commit();
    // Leaves the file as it was and nothing beside it.
    void abandon();

    const file_error& error() const { return error_; }
    // The file written, links followed: for messages.
    const std::string& target() const { return target_; }

private:
    enum class way { none, fresh, renamed, in_place };
    bool fail(const char* what, int code);
    bool start_temp();
    bool start_named_temp();
    bool name_temp();
    bool to_named_temp();
    bool commit_in_place();
    bool commit_new();

    way way_ = way::none;
    existing policy_ = existing::refuse;
    std::string target_, dir_, base_, temp_;
    int fd_ = -1;
    bool unnamed_ = false;  // fd_ is a file without a name yet
    bool failed_ = false;
    struct stat old_{};
    std::vector<unsigned char> pending_;  // the new contents of a file written in place
    file_error error_;
};

// The whole of n bytes as path's contents: open, write and commit of a
// replacement. False, with *why when given, when the file is as it was.
bool write_whole_file(const char* path, const void* bytes, std::size_t n, existing policy,
                      file_error* why = nullptr);

// Opens a regular file for reading; -1, with *why when given, for anything
// else (a FIFO, a device, a folder), found out without blocking on it.
int open_regular_for_reading(const char* path, file_error* why = nullptr);

// Opens a file for appending, creating it if it is missing. A device or a
// FIFO with a reader is taken as it is (a printer, /dev/null); a FIFO
// without one and a folder are refused at once. -1 with errno.
int open_for_append(const char* path);
// Appends n bytes to fd, opened by open_for_append, and flushes them to
// disk. When that fails, what of them reached a file on disk is taken back,
// but only while the file still ends where they did: bytes that another
// program appended after them are never cut. False with errno.
bool append_whole(int fd, const void* bytes, std::size_t n);

}  // namespace con
