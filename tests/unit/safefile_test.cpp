// The safe writes under injected faults: the console layer's write and
// pwrite are wrapped at link time, so a test can fail one of them part way
// and let another program write to the file in that very moment.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "safefile.h"

extern "C" ssize_t __real_write(int fd, const void* p, size_t n);
extern "C" ssize_t __real_pwrite(int fd, const void* p, size_t n, off_t at);
extern "C" int __real_linkat(int from_dir, const char* from, int to_dir, const char* to, int flags);

namespace {

// Called for each write of the layer with its number, from 1.
std::function<ssize_t(int call, int fd, const void* p, size_t n)> on_write;
std::function<ssize_t(int call, int fd, const void* p, size_t n, off_t at)> on_pwrite;
int write_calls, pwrite_calls;
bool no_names_through_proc;  // naming an unnamed file fails, as where /proc is not what it seems

}  // namespace

extern "C" int __wrap_linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    if (no_names_through_proc && std::strncmp(from, "/proc/self/fd/", 14) == 0) {
        errno = EPERM;
        return -1;
    }
    return __real_linkat(from_dir, from, to_dir, to, flags);
}

extern "C" ssize_t __wrap_write(int fd, const void* p, size_t n) {
    ++write_calls;
    return on_write ? on_write(write_calls, fd, p, n) : __real_write(fd, p, n);
}

extern "C" ssize_t __wrap_pwrite(int fd, const void* p, size_t n, off_t at) {
    ++pwrite_calls;
    return on_pwrite ? on_pwrite(pwrite_calls, fd, p, n, at) : __real_pwrite(fd, p, n, at);
}

namespace {

std::string read_all(const std::string& path) {
    std::string s;
    int fd = open(path.c_str(), O_RDONLY);
    char buf[4096];
    for (ssize_t r; fd >= 0 && (r = read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<std::size_t>(r));
    if (fd >= 0) close(fd);
    return s;
}

void put(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(__real_write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

class SafeFile : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        char t[] = "/tmp/safefile-test.XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        write_calls = pwrite_calls = 0;
    }
    void TearDown() override {
        on_write = nullptr;
        on_pwrite = nullptr;
        no_names_through_proc = false;
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
};

const std::string kOld = "OLD RECORD\r\n", kOurs = "OUR RECORD OF SOME LENGTH\r\n", kTheirs = "THEIRS\r\n";

// Another program appending to the file, with a descriptor of its own.
void they_append(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(__real_write(fd, kTheirs.data(), kTheirs.size()), static_cast<ssize_t>(kTheirs.size()));
    close(fd);
}

TEST_F(SafeFile, AFailedAppendIsTakenBackOnlyWhileNothingFollowsIt) {
    const std::size_t half = kOurs.size() / 2, quarter = kOurs.size() / 4;
    struct Case {
        const char* what;
        // What the layer's writes do, by call; a failure from the first one
        // the case does not handle.
        std::function<ssize_t(const std::string& path, int call, int fd, const void* p, size_t n)> writes;
        std::string after;
    };
    const Case cases[] = {
        {"every write goes through", nullptr, kOld + kOurs},
        {"the disk fills after half of it",
         [&](const std::string&, int call, int fd, const void* p, size_t) -> ssize_t {
             if (call == 1) return __real_write(fd, p, half);
             errno = ENOSPC;
             return -1;
         },
         kOld},
        {"another program appends, then the disk fills",
         [&](const std::string& path, int call, int fd, const void* p, size_t) -> ssize_t {
             if (call == 1) return __real_write(fd, p, half);
             they_append(path);
             errno = ENOSPC;
             return -1;
         },
         kOld + kOurs.substr(0, half) + kTheirs},
        {"another program appends between two pieces, then the disk fills",
         [&](const std::string& path, int call, int fd, const void* p, size_t) -> ssize_t {
             if (call == 1) return __real_write(fd, p, half);
             if (call == 2) {
                 they_append(path);
                 return __real_write(fd, p, quarter);
             }
             errno = ENOSPC;
             return -1;
         },
         kOld + kOurs.substr(0, half) + kTheirs + kOurs.substr(half, quarter)},
        {"nothing goes at all",
         [&](const std::string&, int, int, const void*, size_t) -> ssize_t {
             errno = EIO;
             return -1;
         },
         kOld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir + "/coords";
        put(path, kOld);
        write_calls = 0;
        if (c.writes)
            on_write = [&](int call, int fd, const void* p, size_t n) { return c.writes(path, call, fd, p, n); };
        int fd = con::open_for_append(path.c_str());
        ASSERT_GE(fd, 0);
        bool ok = con::append_whole(fd, kOurs.data(), kOurs.size());
        close(fd);
        on_write = nullptr;
        EXPECT_EQ(ok, !c.writes);
        EXPECT_EQ(read_all(path), c.after);
    }
}

TEST_F(SafeFile, AFileWrittenInPlaceGetsItsOldBytesBackWhenTheWriteFails) {
    // A second link keeps the file from being replaced by a new one.
    std::string path = dir + "/map", other = dir + "/other";
    for (std::size_t old_size : {40u, 200u}) {
        SCOPED_TRACE(old_size);
        std::string old(old_size, 'o'), fresh(118, 'n');
        unlink(path.c_str());
        unlink(other.c_str());
        put(path, old);
        ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
        struct stat before {};
        stat(path.c_str(), &before);
        for (std::size_t cut : {0u, 30u, 60u, 117u}) {
            SCOPED_TRACE(cut);
            pwrite_calls = 0;
            on_pwrite = [&](int call, int fd, const void* p, size_t n, off_t at) -> ssize_t {
                // The new contents go in part (cut bytes), then the disk is
                // full; what follows puts the old bytes back.
                int failing = cut > 0 ? 2 : 1;
                if (call == 1 && cut > 0) return __real_pwrite(fd, p, cut, at);
                if (call > failing) return __real_pwrite(fd, p, n, at);
                errno = ENOSPC;
                return -1;
            };
            con::file_error why;
            EXPECT_FALSE(con::write_whole_file(path.c_str(), fresh.data(), fresh.size(), con::existing::replace, &why));
            on_pwrite = nullptr;
            EXPECT_EQ(why.code, ENOSPC);
            EXPECT_EQ(read_all(other), old);
        }
        EXPECT_TRUE(con::write_whole_file(path.c_str(), fresh.data(), fresh.size(), con::existing::replace));
        struct stat after {};
        stat(path.c_str(), &after);
        EXPECT_EQ(read_all(other), fresh);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
    }
}

// What a new file would lose keeps the old one: a user's own attribute
// stays because the file is written over in place.
// A name that leads to a file through an open descriptor (gridpin-map
// -o /dev/stdout with its output appended to a log) is refused: a new file
// or a write from its start would wipe what the log held.
TEST_F(SafeFile, ANameThroughAnOpenDescriptorIsRefusedAndTheFileKept) {
    std::string path = dir + "/log";
    put(path, kOld);
    int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    std::string n = std::to_string(fd);
    for (const std::string& name : {"/proc/self/fd/" + n, "/dev/fd/" + n}) {
        SCOPED_TRACE(name);
        con::file_error why;
        EXPECT_FALSE(con::write_whole_file(name.c_str(), kOurs.data(), kOurs.size(), con::existing::replace, &why));
        EXPECT_STREQ(why.what, "leads to a file already open, not to a file's name");
        EXPECT_EQ(read_all(path), kOld);
    }
    close(fd);
}

TEST_F(SafeFile, AFileWithItsOwnAttributesStaysTheSameFile) {
    std::string path = dir + "/map";
    put(path, "old");
    if (setxattr(path.c_str(), "user.note", "mine", 4, 0) != 0) GTEST_SKIP() << "no user attributes here";
    struct stat before {};
    stat(path.c_str(), &before);
    std::string fresh(118, 'n');
    ASSERT_TRUE(con::write_whole_file(path.c_str(), fresh.data(), fresh.size(), con::existing::replace));
    struct stat after {};
    stat(path.c_str(), &after);
    EXPECT_EQ(read_all(path), fresh);
    EXPECT_EQ(after.st_ino, before.st_ino);
    char note[8] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.note", note, sizeof note), 4);
    EXPECT_STREQ(note, "mine");
}

// An unnamed new file that cannot be given a name is copied to a named one,
// which then takes the file's place: the save still happens, with the mode
// it should have, and nothing is left beside it.
TEST_F(SafeFile, AnUnnamedFileThatCannotBeNamedFallsBackToANamedOne) {
    no_names_through_proc = true;
    std::string fresh(118, 'n');
    std::string made = dir + "/new-map", kept = dir + "/old-map";
    put(kept, "old");
    chmod(kept.c_str(), 0640);
    mode_t mask = umask(022);
    EXPECT_TRUE(con::write_whole_file(made.c_str(), fresh.data(), fresh.size(), con::existing::refuse));
    EXPECT_TRUE(con::write_whole_file(kept.c_str(), fresh.data(), fresh.size(), con::existing::replace));
    umask(mask);
    EXPECT_EQ(read_all(made), fresh);
    EXPECT_EQ(read_all(kept), fresh);
    struct stat st {};
    stat(made.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    stat(kept.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"new-map", "old-map"}));
}

// A file mounted on its own name, as a container is given one file, takes
// the save in place: a rename over it could never succeed.
TEST_F(SafeFile, AFileMountedOnItsNameIsWrittenInPlace) {
    std::string outside = dir + "/outside", path = dir + "/map";
    put(outside, "old");
    put(path, "covered");
    const std::string fresh(118, 'n');
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A mount of this child's own, gone with it.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(outside.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            _exit(77);
        bool ok = con::write_whole_file(path.c_str(), fresh.data(), fresh.size(), con::existing::replace);
        _exit(ok && read_all(path) == fresh ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mounts of our own here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_all(outside), fresh);
    EXPECT_EQ(read_all(path), "covered");
}

}  // namespace
