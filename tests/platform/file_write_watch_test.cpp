// The watch of a file's writers, by itself, against real files in a real
// folder: what each thing done to the folder counts, whether the file then
// reads as still being written (where the kernel tells whether a process
// holds it open for writing, and where it cannot be asked, as for another
// user's file), and that the watch follows the path to the file it names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "platform/file_write_watch.h"
#include "support/other_writers.h"
#include "support/watched_folder.h"

namespace {

using platform::FileWriteWatch;

// A folder tree as builds and deploy scripts leave one: the code file in
// d/, a file link fw.bin -> tX/fw.bin, a folder link cur -> v1, and the file
// in P/sub/ with another P2/sub/ beside it.
class Scene {
  public:
    Scene() {
        for (const char* folder : {"d", "tX", "tY", "v1", "v2", "P/sub", "P2/sub"})
            make_folder(folder);
        for (const char* file : {"d/fw.bin", "tX/fw.bin", "tX/fw2.bin", "tY/fw.bin", "v1/fw.bin",
                                 "v2/fw.bin", "P/sub/fw.bin", "P2/sub/fw.bin"})
            put(file);
        symlink("tX/fw.bin", "fw.bin");
        symlink("v1", "cur");
    }
    ~Scene() {
        for (const int fd : fds_) ::close(fd);
    }

    QString at(const QString& relative) const { return root_.filePath(relative); }

    // A whole file written in one open.
    void put(const QString& relative) {
        const int fd = open_for_writing(relative, O_TRUNC);
        write(fd, "a build");
        close(fd);
    }
    // The file opened for writing (not emptied), kept open until close().
    int open_for_writing(const QString& relative, int flags = 0) {
        const int fd = ::open(path(relative), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
        EXPECT_GE(fd, 0) << relative.toStdString();
        fds_.push_back(fd);
        return fd;
    }
    static void write(int fd, const char* text) {
        const auto size = static_cast<ssize_t>(std::strlen(text));
        EXPECT_EQ(::write(fd, text, static_cast<std::size_t>(size)), size);
    }
    void close(int fd) {
        ::close(fd);
        fds_.erase(std::find(fds_.begin(), fds_.end(), fd));
    }
    void hard_link(const QString& existing, const QString& relative) {
        const QByteArray from = QFile::encodeName(at(existing));
        EXPECT_EQ(::link(from.constData(), path(relative)), 0);
    }
    void symlink(const QString& target, const QString& relative) {
        EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), path(relative)), 0);
    }
    // A link pointed elsewhere as `ln -sf` and `ln -sfn` do: a new link
    // renamed over the old one.
    void retarget(const QString& relative, const QString& target) {
        symlink(target, relative + ".new");
        move(relative + ".new", relative);
    }
    void move(const QString& from, const QString& to) {
        EXPECT_EQ(::rename(path(from), path(to)), 0) << from.toStdString();
    }
    void make_folder(const QString& relative) { EXPECT_TRUE(QDir(root_.path()).mkpath(relative)); }
    void remove_folder(const QString& relative) {
        EXPECT_TRUE(QDir(at(relative)).removeRecursively());
    }
    // The folder held open, as a shell holds its working folder.
    void hold_folder(const QString& relative) {
        const int fd = ::open(path(relative), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        fds_.push_back(fd);
    }

    FileWriteWatch watch;
    // Another process's write lease on a file, held while the scene lives.
    std::unique_ptr<testsupport::WriteLeaseHolder> lease;

  private:
    const char* path(const QString& relative) {
        encoded_ = QFile::encodeName(at(relative));
        return encoded_.constData();
    }

    QTemporaryDir root_;
    QByteArray encoded_;
    std::vector<int> fds_;
};

struct Counts {
    std::uint64_t seen;
    std::uint64_t finished;
    std::uint64_t gaps;
    bool operator==(const Counts& o) const {
        return seen == o.seen && finished == o.finished && gaps == o.gaps;
    }
};

void PrintTo(const Counts& c, std::ostream* out) {
    *out << "{seen " << c.seen << ", finished " << c.finished << ", gaps " << c.gaps << "}";
}

struct WatchCase {
    const char* label;
    const char* path;  // watched
    std::function<void(Scene&)> act;
    Counts counts;
    // being_written() where the kernel tells about the file's writers, and
    // where it cannot be asked (the folder's events alone).
    bool written;
    bool written_by_events;
    // Only where the kernel is asked: the case needs a lease of its own.
    bool kernel_only = false;
};

void PrintTo(const WatchCase& k, std::ostream* out) {
    *out << k.label;
}

// After a switch, a whole write at the place the path named before (where
// there still is one) and one at the place it names now: only the second
// counts.
std::function<void(Scene&)> then_write_both(std::function<void(Scene&)> change,
                                            const char* old_file, const char* new_file) {
    return [=](Scene& s) {
        change(s);
        s.watch.follow();
        if (old_file) s.put(old_file);
        s.put(new_file);
    };
}

const WatchCase kCases[] = {
    {"WrittenAndClosed", "d/fw.bin", [](Scene& s) { s.put("d/fw.bin"); }, {1, 1, 0}, false, false},
    {"WrittenAndStillOpen",
     "d/fw.bin",
     [](Scene& s) { Scene::write(s.open_for_writing("d/fw.bin"), "half"); },
     {1, 0, 0},
     true,
     true},
    {"OpenedAndClosedUnwritten",
     "d/fw.bin",
     [](Scene& s) { s.close(s.open_for_writing("d/fw.bin")); },
     {0, 0, 0},
     false,
     false},
    {"RenamedIntoPlace",
     "d/fw.bin",
     [](Scene& s) {
         s.put("d/fw.bin.tmp");
         s.move("d/fw.bin.tmp", "d/fw.bin");
     },
     {1, 1, 0},
     false,
     false},
    // The writer goes on writing the file it holds, which no name leads to
    // any more; the next build arrives as a hard link (rm fw.bin; ln
    // next.bin fw.bin), a whole file of its own.
    {"DeletedMidWriteThenAHardLinkArrives",
     "d/fw.bin",
     [](Scene& s) {
         const int fd = s.open_for_writing("d/fw.bin");
         Scene::write(fd, "half");
         EXPECT_TRUE(QFile::remove(s.at("d/fw.bin")));
         Scene::write(fd, "more");
         s.put("d/next.bin");
         s.hard_link("d/next.bin", "d/fw.bin");
     },
     {2, 1, 0},
     false,
     false},
    // truncate(1) by path: a write with no close after it. Where the kernel
    // tells that no process holds the file, that is what counts.
    {"TruncatedByPath",
     "d/fw.bin",
     [](Scene& s) { EXPECT_EQ(::truncate(QFile::encodeName(s.at("d/fw.bin")).constData(), 2), 0); },
     {1, 0, 0},
     false,
     true},
    // A file server's lease that is not given back at once: opening the file
    // would wait for it, so the file counts as being written.
    {"AnotherProcessHoldsAWriteLease",
     "d/fw.bin",
     [](Scene& s) {
         s.lease = std::make_unique<testsupport::WriteLeaseHolder>(s.at("d/fw.bin"));
         EXPECT_TRUE(s.lease->ok()) << "the lease was not taken";
     },
     {0, 0, 0},
     true,
     true,
     true},
    // The file the link named is still held open, half written, when the
    // link is pointed at a whole build: that write is no write of the file
    // named now.
    {"ARetargetLeavesTheOldFilesOpenWriteBehind",
     "fw.bin",
     [](Scene& s) {
         Scene::write(s.open_for_writing("tX/fw.bin"), "half");
         s.retarget("fw.bin", "tY/fw.bin");
     },
     {2, 1, 0},
     false,
     false},
    {"AnotherFileWritten",
     "d/fw.bin",
     [](Scene& s) { s.put("d/fw.map"); },
     {0, 0, 0},
     false,
     false},
    {"AnotherFileHeldOpen",
     "d/fw.bin",
     [](Scene& s) { Scene::write(s.open_for_writing("d/fw.map"), "half"); },
     {0, 0, 0},
     false,
     false},
    // touch by another process while the writer is half-way: its close ends
    // the write as far as the events tell.
    {"AWriterHalfWayAndATouch",
     "d/fw.bin",
     [](Scene& s) {
         Scene::write(s.open_for_writing("d/fw.bin", O_TRUNC), "half");
         const int touch = s.open_for_writing("d/fw.bin");
         EXPECT_EQ(::futimens(touch, nullptr), 0);
         s.close(touch);
     },
     {1, 1, 0},
     true,
     false},
    {"ASecondWriterClosesWhileTheFirstHoldsTheFile",
     "d/fw.bin",
     [](Scene& s) {
         Scene::write(s.open_for_writing("d/fw.bin", O_TRUNC), "half");
         s.put("d/fw.bin");
     },
     {1, 1, 0},
     true,
     false},
    {"AFloodOfEventsLosesTheClose",
     "d/fw.bin",
     [](Scene& s) {
         const int fd = s.open_for_writing("d/fw.bin");
         Scene::write(fd, "half");
         testsupport::flood_events(s.at("d"));
         s.close(fd);
     },
     {1, 0, 1},
     false,
     false},
    // The folder's removal is told (a gap); the folder made anew is another
    // one, whose file counts as renamed into place, and so does the file
    // made anew in it.
    {"FolderRemovedAndMadeAgain",
     "d/fw.bin",
     then_write_both(
         [](Scene& s) {
             s.remove_folder("d");
             s.make_folder("d");
         },
         nullptr, "d/fw.bin"),
     {3, 3, 1},
     false,
     false},
    // Held, the removal is not told until the holder lets go.
    {"FolderRemovedAndMadeAgainWhileHeld",
     "d/fw.bin",
     then_write_both(
         [](Scene& s) {
             s.hold_folder("d");
             s.remove_folder("d");
             s.make_folder("d");
         },
         nullptr, "d/fw.bin"),
     {3, 3, 0},
     false,
     false},
    {"FolderMovedAwayAndAnotherMovedIn",
     "d/fw.bin",
     then_write_both(
         [](Scene& s) {
             s.make_folder("d2");
             s.put("d2/fw.bin");
             s.move("d", "d.old");
             s.move("d2", "d");
         },
         "d.old/fw.bin", "d/fw.bin"),
     {2, 2, 1},
     false,
     false},
    {"FileLinkRetargeted",
     "fw.bin",
     then_write_both([](Scene& s) { s.retarget("fw.bin", "tY/fw.bin"); }, "tX/fw.bin", "tY/fw.bin"),
     {2, 2, 0},
     false,
     false},
    {"FileLinkRetargetedWithinItsFolder",
     "fw.bin",
     then_write_both([](Scene& s) { s.retarget("fw.bin", "tX/fw2.bin"); }, "tX/fw.bin",
                     "tX/fw2.bin"),
     {2, 2, 0},
     false,
     false},
    // sed -i on the link's path: a plain file renamed over the link.
    {"FileLinkReplacedByAFile",
     "fw.bin",
     then_write_both(
         [](Scene& s) {
             s.put("sedAbc12");
             s.move("sedAbc12", "fw.bin");
         },
         "tX/fw.bin", "fw.bin"),
     {2, 2, 0},
     false,
     false},
    {"FolderLinkRetargeted",
     "cur/fw.bin",
     then_write_both([](Scene& s) { s.retarget("cur", "v2"); }, "v1/fw.bin", "v2/fw.bin"),
     {2, 2, 0},
     false,
     false},
    {"ParentFolderSwapped",
     "P/sub/fw.bin",
     then_write_both(
         [](Scene& s) {
             s.move("P", "P.old");
             s.move("P2", "P");
         },
         "P.old/sub/fw.bin", "P/sub/fw.bin"),
     {2, 2, 0},
     false,
     false},
};

enum class Asked { Kernel, EventsOnly };

class FileWriteWatchCases : public ::testing::TestWithParam<std::tuple<WatchCase, Asked>> {};

TEST_P(FileWriteWatchCases, CountAndTellWhetherTheFileIsStillBeingWritten) {
    const auto& [k, asked] = GetParam();
    std::optional<testsupport::ForeignFiles> foreign;
    if (asked == Asked::EventsOnly) {
        if (k.kernel_only) GTEST_SKIP() << "the case is one the kernel tells";
        foreign.emplace();
        if (!foreign->ok()) GTEST_SKIP() << "needs root to give the file to another user";
    }
    Scene s;
    ASSERT_TRUE(s.watch.watch(s.at(k.path))) << s.watch.error().toStdString();
    k.act(s);
    EXPECT_TRUE(s.watch.follow()) << "watching the folder the path names";
    const Counts counts{s.watch.writes_seen(), s.watch.writes_finished(), s.watch.gaps()};
    EXPECT_EQ(counts, k.counts);

    if (foreign) {
        ASSERT_TRUE(foreign->give(s.at(k.path)));
    }
    const FileWriteWatch::Writers writers = s.watch.writers();
    if (asked == Asked::Kernel) {
        EXPECT_NE(writers, FileWriteWatch::Writers::Unknown) << "the kernel was asked";
        EXPECT_EQ(s.watch.being_written(), k.written);
    } else {
        EXPECT_EQ(writers, FileWriteWatch::Writers::Unknown) << "another user's file";
        EXPECT_EQ(s.watch.being_written(), k.written_by_events);
    }
}

INSTANTIATE_TEST_SUITE_P(FileWriteWatch, FileWriteWatchCases,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Asked::Kernel, Asked::EventsOnly)),
                         [](const ::testing::TestParamInfo<std::tuple<WatchCase, Asked>>& info) {
                             return std::string(std::get<0>(info.param).label) +
                                    (std::get<1>(info.param) == Asked::Kernel ? "_KernelAsked"
                                                                              : "_EventsOnly");
                         });

// The file systems whose writers on other machines this kernel cannot see,
// by the type statfs reports, and local ones beside them.
TEST(FileWriteWatchSharedFileSystems, AreKnownByTheirType) {
    const struct {
        std::int64_t type;
        const char* name;
    } kinds[] = {
        {0x65735546, "FUSE"},
        {0x6969, "NFS"},
        {0xFF534D42, "SMB/CIFS"},
        {0xFE534D42, "SMB/CIFS"},
        {0x517B, "SMB/CIFS"},
        {0x01021997, "9P"},
        {0x00C36400, "Ceph"},
        {0x6B414653, "AFS"},
        {0x786F4256, "vboxsf"},
        // Sign-extended, as a 32-bit f_type holds it.
        {static_cast<std::int32_t>(0xFF534D42), "SMB/CIFS"},
        {0xEF53, ""},
        {0x01021994, ""},
        {0x9123683E, ""},
        {0x794C7630, ""},
        {0x58465342, ""},
    };
    for (const auto& k : kinds) {
        EXPECT_EQ(platform::shared_file_system_name(k.type).toStdString(), k.name)
            << std::hex << k.type;
    }
}

// A FUSE mount (bindfs) of a folder, as a local NTFS partition through
// ntfs-3g or an sshfs is: the kernel sees this computer's writers that
// write through the mount, also of one that held the file before it came
// to be watched (the kernel's refusal of a lease tells of it from the first
// question on). A writer of the folder behind the mount, as another machine
// is for a network one, is not seen.
TEST(FileWriteWatchSharedFileSystems, OnAFuseMountTheKernelTellsOfThisComputersWriters) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const testsupport::BindMount mount(dir.path());
    if (!mount.ok()) GTEST_SKIP() << mount.skip_reason();
    const QString path = dir.filePath("mount/fw.bin");
    QFile writer(path);
    const auto write = [&writer](const char* text) {
        ASSERT_TRUE(writer.isOpen() || writer.open(QIODevice::WriteOnly | QIODevice::Append));
        writer.write(text);
        ASSERT_TRUE(writer.flush());
    };
    write("a build");
    writer.close();
    using W = FileWriteWatch::Writers;
    {
        SCOPED_TRACE("watched while nobody writes it");
        FileWriteWatch watch;
        ASSERT_TRUE(watch.watch(path)) << watch.error().toStdString();
        EXPECT_EQ(watch.shared_file_system().toStdString(), "FUSE");
        EXPECT_EQ(watch.writers(), W::None);
        write("half of the next");
        EXPECT_EQ(watch.writers(), W::Open);
        writer.close();
        EXPECT_EQ(watch.writers(), W::None);
        QFile behind(dir.filePath("backing/fw.bin"));
        ASSERT_TRUE(behind.open(QIODevice::WriteOnly | QIODevice::Append));
        EXPECT_EQ(watch.writers(), W::None) << "a writer behind the mount";
    }
    {
        SCOPED_TRACE("watched while a writer holds it");
        write("half a build");
        FileWriteWatch watch;
        ASSERT_TRUE(watch.watch(path)) << watch.error().toStdString();
        EXPECT_EQ(watch.writers(), W::Open) << "before any lease was granted there";
        write(" and more");
        const int touch = ::open(QFile::encodeName(path).constData(),
                                 O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(touch, 0);
        EXPECT_EQ(::futimens(touch, nullptr), 0);
        ::close(touch);
        EXPECT_TRUE(watch.being_written()) << "a touch, its close seen, the writer still at it";
        writer.close();
        EXPECT_EQ(watch.writers(), W::None);
        write("the next build");
        EXPECT_EQ(watch.writers(), W::Open);
        writer.close();
    }
}

// Asked about writers, the watch follows the path first: a link pointed at
// another file while a writer holds that one is answered for the file it
// names now, and from then on the watch counts that file's writes, not the
// old one's, without being told to follow.
TEST(FileWriteWatchFollows, AQuestionAboutWritersFollowsThePathFirst) {
    Scene s;
    ASSERT_TRUE(s.watch.watch(s.at("fw.bin"))) << s.watch.error().toStdString();
    const int writer = s.open_for_writing("tY/fw.bin");
    Scene::write(writer, "half");
    s.retarget("fw.bin", "tY/fw.bin");
    EXPECT_EQ(s.watch.writers(), FileWriteWatch::Writers::Open);
    const Counts asked{s.watch.writes_seen(), s.watch.writes_finished(), s.watch.gaps()};
    s.put("tX/fw.bin");
    EXPECT_EQ((Counts{s.watch.writes_seen(), s.watch.writes_finished(), s.watch.gaps()}), asked)
        << "the file the path named before";
    s.close(writer);
    s.put("tY/fw.bin");
    EXPECT_EQ(s.watch.writes_finished(), asked.finished + 1) << "the file the path names now";
}

// A mark made from another thread while the watch's own thread takes in
// nothing (as while it waits on a file system): the counts kept under it
// hold every write that came before it and none that came after, though the
// watch's own thread takes both in at once; a later mark replaces it.
TEST(FileWriteWatchMarks, KeepTheCountsAsTheyStoodAtTheMark) {
    Scene s;
    FileWriteWatch apart;  // counts the same writes, to compare
    ASSERT_TRUE(s.watch.watch(s.at("d/fw.bin")));
    ASSERT_TRUE(apart.watch(s.at("d/fw.bin")));
    s.put("d/fw.bin");
    const platform::WriteCounts before_mark = apart.counts();
    ASSERT_GT(before_mark.seen, 0u);
    std::thread([&s] { s.watch.mark(7); }).join();
    s.put("d/fw.bin");
    s.move("tX/fw2.bin", "d/fw.bin");
    EXPECT_FALSE(s.watch.marked()) << "taken in before the watch's own thread asked";

    const platform::WriteCounts now = s.watch.counts();
    ASSERT_TRUE(s.watch.marked());
    EXPECT_EQ(s.watch.marked()->mark, 7u);
    EXPECT_EQ(s.watch.marked()->counts.watch, now.watch);
    EXPECT_EQ(s.watch.marked()->counts.seen, before_mark.seen);
    EXPECT_EQ(s.watch.marked()->counts.finished, before_mark.finished);
    EXPECT_GT(now.seen, before_mark.seen + 1);

    s.watch.mark(8);
    s.put("d/fw.bin");
    s.watch.read_events();
    ASSERT_TRUE(s.watch.marked());
    EXPECT_EQ(s.watch.marked()->mark, 8u);
    EXPECT_EQ(s.watch.marked()->counts, now);
}

// Asking the kernel takes a read lease for an instant; a writer opening the
// file in that instant breaks it, and the kernel tells the holder with a
// signal (SIGIO unless set otherwise), which must not end the program. A
// child process asks over and over while this one opens the file for
// writing over and over.
TEST(FileWriteWatchLeases, AWriterOpeningWhileTheKernelIsAskedEndsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("fw.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileWriteWatch watch;
        watch.watch(path);
        // A program that let the signal end it ends within a few hundred
        // questions, plain or sanitized: this many are far more than enough.
        for (int n = 0; n < 20000; ++n) {
            if (watch.writers() == FileWriteWatch::Writers::Unknown) ::_exit(1);
        }
        ::_exit(0);
    }
    const QByteArray name = QFile::encodeName(path);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the kernel could not be asked";
}

// Why a folder cannot be watched when a limit is reached, as the log shows
// it: the user's inotify instances and watches by the names to look for,
// the process's own descriptors as the system says. Each runs in a child
// process: the inotify limits in a user namespace of its own, set to none.
struct LimitCase {
    const char* label;
    bool (*reach)();  // in the child; false when the limit cannot be set
    const char* error;
};

void PrintTo(const LimitCase& k, std::ostream* out) {
    *out << k.label;
}

class FileWriteWatchLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FileWriteWatchLimits, TheErrorNamesTheLimitReached) {
    const LimitCase& k = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_fds[0]);
        if (!k.reach()) ::_exit(2);
        FileWriteWatch watch;
        const bool watched = watch.watch(dir.filePath("fw.bin"));
        const QByteArray error = watch.error().toUtf8();
        if (::write(pipe_fds[1], error.constData(), static_cast<std::size_t>(error.size())) < 0)
            ::_exit(3);
        ::_exit(watched ? 1 : 0);
    }
    ::close(pipe_fds[1]);
    QByteArray error;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, got);
    ::close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "the limit cannot be set here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the watch was refused";
    EXPECT_EQ(error.toStdString(), k.error);
}

// Sets the inotify limit `name` of a user namespace of this process's own
// to none.
bool no_inotify(const char* name) {
    if (::unshare(CLONE_NEWUSER) != 0) return false;
    const QByteArray limit = QByteArray("/proc/sys/user/") + name;
    const int fd = ::open(limit.constData(), O_WRONLY | O_CLOEXEC);
    const bool set = fd >= 0 && ::write(fd, "0", 1) == 1;
    if (fd >= 0) ::close(fd);
    return set;
}

bool no_inotify_instances() {
    return no_inotify("max_inotify_instances");
}

bool no_inotify_watches() {
    return no_inotify("max_inotify_watches");
}

bool no_spare_descriptor() {
    const rlimit limit{64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
    }
    return errno == EMFILE;
}

INSTANTIATE_TEST_SUITE_P(FileWriteWatch, FileWriteWatchLimits,
                         ::testing::Values(LimitCase{"InotifyInstances", no_inotify_instances,
                                                     "fs.inotify.max_user_instances is reached"},
                                           LimitCase{"InotifyWatches", no_inotify_watches,
                                                     "fs.inotify.max_user_watches is reached"},
                                           LimitCase{"OpenFilesOfTheProcess", no_spare_descriptor,
                                                     "Too many open files"}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                             return info.param.label;
                         });

}  // namespace
