// vexil-unfold and the files around it: what was there before a failed run is
// still there after it, and only the temporary file is ever removed.
#include <gtest/gtest.h>

#include <dirent.h>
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

// A fresh directory, removed with what is in it.
struct TempDir {
    std::string path;
    TempDir() {
        char name[] = "/tmp/vexil-dir-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        DIR* dir = opendir(path.c_str());
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.')) names.push_back(e->d_name);
        closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }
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

TEST(UnfoldOutput, DirectoryAsInputIsAnError) {
    TempDir dir;
    RunResult r = runProgram(Unfold, {dir.path, dir / "out.mci"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "\nError: cannot read " + dir.path + ": it is a directory\n");
    EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
