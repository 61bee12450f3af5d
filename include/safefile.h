#pragma once
// Writing a user's file without taking anything from them. Only a regular
// file is ever written; its owner, group, mode, access list, attributes
// and hard links, and the symbolic links that lead to it, stay as they were;
// a write goes in whole or leaves the file as it was wherever the system
// allows it; and no temporary file outlives the program. Nothing here ever
// waits on a FIFO or wakes a device. A size limit (ulimit -f) is an error
// of the write (EFBIG), never the end of the program.
#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "spool.h"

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
// new one named only once it is whole and on disk, with the old one's mode,
// group and file attributes, and without an access list the folder would
// give it. Any other writable file (another user's in a shared folder, one
// with several links, an access list or attributes a new one could not be
// given, one in a folder the user may not write, one mounted on its name) is
// written over in place at commit, so that it stays the same file; should
// that write fail, its old bytes are put back, and the ending signals wait
// for the write and its undoing. Its new contents and the old bytes wait in
// spools, not in memory. Where the disk is too full for a new file, a small
// file is written over in place too.
//
// Whatever another program puts at the name meanwhile (another save of the
// same file among them) is replaced as it would have been at open, as a
// shell's redirection replaces it: the last save wins. Only what is not a
// regular file is kept, and the commit fails.
class replacement {
public:
    replacement() = default;
    ~replacement();  // abandons what was not committed
    replacement(const replacement&) = delete;
    replacement& operator=(const replacement&) = delete;

    // Starts the new contents of path, following symbolic links to the file
    // they name (a dangling link's target is made), but not a link of another
    // user in a folder anyone may write that keeps its entries to their owners
    // (/tmp): that may lead anywhere, so it is refused as the system refuses
    // it where it protects such links. False, with error(), when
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
    int take_existing();
    bool replaceable();
    int open_in_place();
    bool fits_old();
    bool start_temp();
    bool start_named_temp();
    bool name_temp();
    bool to_named_temp();
    bool to_in_place(int why);
    bool take_found();
    int commit_in_place();
    int put_new_in_place();

    way way_ = way::none;
    existing policy_ = existing::refuse;
    std::string target_, dir_, base_, temp_;
    int fd_ = -1;
    bool unnamed_ = false;  // fd_ is a file without a name yet
    bool failed_ = false;
    struct stat old_{};
    unsigned old_flags_ = 0;   // its chattr flags
    std::size_t written_ = 0;  // the new contents so far
    spool pending_;            // the new contents of a file written in place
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
