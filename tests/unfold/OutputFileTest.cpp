// vexil-unfold and the files around it: what was there before a failed run is
// still there after it, and only the temporary file is ever removed.
#include <gtest/gtest.h>

#include <dirent.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "PrefixFixture.h"

namespace {

const std::string Unfold = VEXIL_UNFOLD_BINARY;
const std::string HandshakeG = std::string(VEXIL_SOURCE_DIR) + "/examples/handshake.g";

// The names in a directory but "." and "..", sorted.
std::vector<std::string> entriesOf(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.')) names.push_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh directory, removed with what is in it.
struct TempDir {
    std::string path;
    TempDir() {
        char name[] = "/tmp/vexil-dir-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::vector<std::string> entries() const { return entriesOf(path); }
};

void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

mode_t modeOf(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 ? s.st_mode : 0;
}

// An STG whose prefix file is some 20 KB: a fork of 200 handshakes.
std::string wideFork() {
    std::string g = ".inputs", graph = "go+", arcs;
    for (int i = 0; i < 200; i++) {
        std::string r = "r" + std::to_string(i), a = "a" + std::to_string(i);
        g += " " + a;
        graph += " " + r + "+";
        arcs += r + "+ " + a + "+\n" + a + "+ " + r + "-\n" + r + "- " + a + "-\n" + a + "- go-\n";
    }
    g += "\n.outputs go";
    for (int i = 0; i < 200; i++) g += " r" + std::to_string(i);
    return g + "\n.graph\n" + graph + "\n" + arcs + "go- go+\n.marking { <go-,go+> }\n";
}

TEST(UnfoldOutput, RefusedOutputsAreLeftAlone) {
    TempDir dir;
    put(dir / "ro.mci", "precious\n");
    chmod((dir / "ro.mci").c_str(), 0444);
    mkdir((dir / "empty").c_str(), 0755);
    struct Case {
        std::string output;
        const char* why;
    } cases[] = {
        {dir / "ro.mci", "it is read-only"},
        {dir / "empty", "it is a directory"},
        {dir / "missing/out.mci", "No such file or directory"},
    };
    for (const Case& c : cases) {
        RunResult r = runProgram(Unfold, {HandshakeG, c.output});
        EXPECT_EQ(r.status, 2) << c.output;
        EXPECT_EQ(r.err, "\nError: cannot write " + c.output + ": " + c.why + "\n");
    }
    EXPECT_EQ(readFile(dir / "ro.mci"), "precious\n");
    EXPECT_TRUE(S_ISDIR(modeOf(dir / "empty")));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"empty", "ro.mci"}));
}

// The input is recognised by device and inode, not by how its path is spelled.
TEST(UnfoldOutput, OutputThatIsTheInputIsRefusedBeforeReading) {
    TempDir dir;
    const std::string net = readFile(HandshakeG);
    put(dir / "net.g", net);
    link((dir / "net.g").c_str(), (dir / "hard.g").c_str());
    symlink((dir / "net.g").c_str(), (dir / "soft.g").c_str());
    for (const std::string& output : {dir / "net.g", dir.path + "/./net.g", dir / "hard.g", dir / "soft.g"}) {
        RunResult r = runProgram(Unfold, {dir / "net.g", output});
        EXPECT_EQ(r.status, 2) << output;
        EXPECT_EQ(r.err, "\nError: cannot write " + output + ": it is the input file\n");
        EXPECT_EQ(readFile(dir / "net.g"), net);
    }
    // "-" reads the standard input, which is then the file to keep.
    RunResult r = runProgram("/bin/sh", {"-c", "exec \"$0\" - \"$1\" < \"$1\"", Unfold, dir / "net.g"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "\nError: cannot write " + (dir / "net.g") + ": it is the input file\n");
    EXPECT_EQ(readFile(dir / "net.g"), net);
}

// A write that fails part way (here at a file-size limit) leaves the old
// output whole and no temporary file behind.
TEST(UnfoldOutput, FailurePartWayKeepsTheOldOutput) {
    TempDir dir;
    put(dir / "net.g", wideFork());
    put(dir / "out.mci", "old prefix\n");
    RunResult full = runProgram(Unfold, {dir / "net.g", dir / "whole.mci"});
    ASSERT_EQ(full.status, 0);
    ASSERT_GT(readFile(dir / "whole.mci").size(), 8192u);
    RunResult r = runProgram("/bin/sh", {"-c", "ulimit -f 4; exec \"$0\" \"$@\"", Unfold, dir / "net.g", dir / "out.mci"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "\nError: cannot write " + (dir / "out.mci") + ": File too large\n");
    EXPECT_EQ(readFile(dir / "out.mci"), "old prefix\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"net.g", "out.mci", "whole.mci"}));
}

// A replaced file keeps its permissions; a new one gets those of the umask; a
// device is written through, not replaced.
TEST(UnfoldOutput, ReplacedFilesKeepTheirModeAndDevicesStay) {
    TempDir dir;
    const std::string prefix = readFile(std::string(VEXIL_SOURCE_DIR) + "/examples/handshake.mci");
    put(dir / "kept.mci", "old\n");
    chmod((dir / "kept.mci").c_str(), 0640);
    symlink("kept.mci", (dir / "link.mci").c_str());
    mode_t mask = umask(0);
    umask(mask);
    for (const char* name : {"kept.mci", "new.mci", "link.mci"}) {
        RunResult r = runProgram(Unfold, {HandshakeG, dir / name});
        EXPECT_EQ(r.status, 0) << name << r.err;
        EXPECT_EQ(readFile(dir / name), prefix) << name;
    }
    EXPECT_EQ(modeOf(dir / "kept.mci") & 07777, 0640u);
    EXPECT_EQ(modeOf(dir / "new.mci") & 07777, 0666u & ~mask);
    struct stat link;
    EXPECT_TRUE(lstat((dir / "link.mci").c_str(), &link) == 0 && S_ISLNK(link.st_mode));
    RunResult r = runProgram(Unfold, {HandshakeG, "/dev/null"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(S_ISCHR(modeOf("/dev/null")));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"kept.mci", "link.mci", "new.mci"}));
}

std::string linkOf(const std::string& path) {
    char text[4096];
    ssize_t n = readlink(path.c_str(), text, sizeof text);
    return n < 0 ? "" : std::string(text, static_cast<size_t>(n));
}

// A link is written through to the file it names, which is created when its
// directory exists; the links themselves are never replaced.
TEST(UnfoldOutput, SymbolicLinksAreWrittenThroughEvenWhenDangling) {
    const std::string prefix = readFile(std::string(VEXIL_SOURCE_DIR) + "/examples/handshake.mci");
    struct Case {
        std::vector<std::pair<const char*, const char*>> links;  // name, what it points to
        const char* created;                                    // the file written, or null
        const char* why;                                        // the error, or null
    } cases[] = {
        {{{"out.mci", "sub/target.mci"}}, "sub/target.mci", nullptr},
        {{{"out.mci", "hop.mci"}, {"hop.mci", "sub/target.mci"}}, "sub/target.mci", nullptr},
        {{{"out.mci", "missing/target.mci"}}, nullptr, "No such file or directory"},
        {{{"out.mci", "out.mci"}}, nullptr, "too many levels of symbolic links"},
        {{{"out.mci", "back.mci"}, {"back.mci", "out.mci"}}, nullptr, "too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        mkdir((dir / "sub").c_str(), 0755);
        for (const auto& link : c.links) symlink(link.second, (dir / link.first).c_str());
        RunResult r = runProgram(Unfold, {HandshakeG, dir / "out.mci"});
        SCOPED_TRACE(c.links[0].second);
        if (c.created) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(readFile(dir / c.created), prefix);
        } else {
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, "\nError: cannot write " + (dir / "out.mci") + ": " + c.why + "\n");
        }
        for (const auto& link : c.links) EXPECT_EQ(linkOf(dir / link.first), link.second);
        std::vector<std::string> entries;
        for (const auto& link : c.links) entries.push_back(link.first);
        entries.push_back("sub");
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(dir.entries(), entries);
        EXPECT_EQ(entriesOf(dir / "sub"), c.created ? std::vector<std::string>{"target.mci"} : std::vector<std::string>{});
    }
}

// A run stopped by a signal while its temporary file exists leaves the old
// output as it was; only SIGKILL, which cannot be caught, leaves the
// temporary, under a name that tells what it is.
TEST(UnfoldOutput, ASignalRemovesTheTemporaryFile) {
    struct Case {
        int signal;
        bool leftBehind;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGKILL, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        TempDir dir;
        put(dir / "out.mci", "old prefix\n");
        RunResult r = runProgram("/bin/sh", {"-c",
                                             "VEXIL_SIGNAL_AT_FSYNC=" + std::to_string(c.signal) + " LD_PRELOAD=\"$1\" "
                                             "ASAN_OPTIONS=verify_asan_link_order=0:$ASAN_OPTIONS exec \"$0\" \"$2\" \"$3\"",
                                             Unfold, SIGNAL_AT_FSYNC_LIBRARY, HandshakeG, dir / "out.mci"});
        EXPECT_EQ(r.status, 128 + c.signal) << r.err;
        EXPECT_EQ(readFile(dir / "out.mci"), "old prefix\n");
        std::vector<std::string> entries = dir.entries();
        if (!c.leftBehind) {
            EXPECT_EQ(entries, std::vector<std::string>{"out.mci"});
            continue;
        }
        ASSERT_EQ(entries.size(), 2u);
        const std::string stem = ".out.mci.vexil-tmp.";
        EXPECT_EQ(entries[0].compare(0, stem.size(), stem), 0) << entries[0];
        EXPECT_EQ(entries[0].find_first_not_of("0123456789", stem.size()), std::string::npos) << entries[0];
    }
}

TEST(UnfoldOutput, DirectoryAsInputIsAnError) {
    TempDir dir;
    RunResult r = runProgram(Unfold, {dir.path, dir / "out.mci"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "\nError: cannot read " + dir.path + ": it is a directory\n");
    EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
