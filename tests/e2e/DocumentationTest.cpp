#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <stdlib.h>
#include <unistd.h>

#include "PrefixFixture.h"

namespace {

// The first command of the README is what a newcomer runs: it must build every
// program that the README's later examples and the install use.
TEST(Documentation, FirstCommandOfTheReadmeBuildsEveryProgram) {
    std::istringstream readme(readFile(std::string(VEXIL_SOURCE_DIR) + "/README.md"));
    std::string line;
    while (std::getline(readme, line) && line != "```") {}
    ASSERT_TRUE(std::getline(readme, line));
    size_t build = line.find("cmake --build ");
    ASSERT_NE(build, std::string::npos) << line;
    std::string command = line.substr(build, line.find("&&", build) - build);
    size_t target = command.find("--target");
    if (target == std::string::npos) return;  // the default target holds them all
    std::istringstream names(command.substr(target + 8));
    std::vector<std::string> built;
    for (std::string name; names >> name && name[0] != '-';) built.push_back(name);
    for (const char* program : {"vexil", "vexil-unfold", "vexil-apply"})
        EXPECT_NE(std::find(built.begin(), built.end(), program), built.end()) << program << " in: " << command;
}

// The README's indented code lines, in blocks: a block ends at a line of text.
std::vector<std::vector<std::string>> codeBlocks() {
    std::istringstream readme(readFile(std::string(VEXIL_SOURCE_DIR) + "/README.md"));
    std::vector<std::vector<std::string>> blocks(1);
    for (std::string line; std::getline(readme, line);) {
        size_t text = line.find_first_not_of(' ');
        if (text == std::string::npos) continue;
        if (text >= 4) blocks.back().push_back(line.substr(text));
        else if (!blocks.back().empty()) blocks.emplace_back();
    }
    if (blocks.back().empty()) blocks.pop_back();
    return blocks;
}

bool isProgram(const std::string& word) { return word == "vexil" || word == "vexil-unfold" || word == "vexil-apply"; }

// A command of the README: its shell text and, for a "$" line, the output shown after it.
struct ReadmeCommand {
    std::string text;
    bool session;
    std::vector<std::string> shown;
};

// The commands a reader would paste: "$" lines with their ">" continuations and
// output, and lines that call a program of build/. A synopsis ("vexil-apply
// net.g [REDUCTION ...]") is no command.
std::vector<ReadmeCommand> readmeCommands() {
    std::vector<ReadmeCommand> commands;
    for (const std::vector<std::string>& block : codeBlocks()) {
        bool inSession = false;
        for (const std::string& line : block) {
            if (line.compare(0, 2, "$ ") == 0) {
                commands.push_back({line.substr(2), true, {}});
                inSession = true;
            } else if (inSession && line.compare(0, 2, "> ") == 0 && commands.back().shown.empty()) {
                commands.back().text += "\n" + line.substr(2);
            } else if (inSession) {
                commands.back().shown.push_back(line);
            } else if (line.find("./build/") != std::string::npos) {
                commands.push_back({line, false, {}});
            }
        }
    }
    return commands;
}

// Every program a code line calls is called as ./build/NAME, which the first
// command builds: a bare name works only once the programs are installed. A
// synopsis, with its optional parts in brackets, is no call.
TEST(Documentation, ReadmeCommandsCallTheBuiltPrograms) {
    size_t calls = 0;
    for (const std::vector<std::string>& block : codeBlocks())
        for (const std::string& line : block) {
            if (line[0] != '$' && line.find(" [") != std::string::npos) continue;
            for (size_t at = 0; at < line.size(); at++) {
                size_t end = line.find_first_of(" );|", at);
                std::string word = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
                bool start = at == 0 || std::string(" (;|").find(line[at - 1]) != std::string::npos;
                if (start && word.compare(0, 8, "./build/") == 0 && isProgram(word.substr(8))) calls++;
                EXPECT_FALSE(start && isProgram(word)) << line;
            }
        }
    EXPECT_GE(calls, 10u);
}

// The README's commands, run as written at the top of a checkout where the
// first command has built the programs in build/: each "$" command prints
// what the README shows after it (its empty lines aside), the others succeed.
TEST(Documentation, ReadmeCommandsWorkAsWritten) {
    char pattern[] = "/tmp/vexil-readme-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern, binary = VEXIL_BINARY;
    ASSERT_EQ(symlink(binary.substr(0, binary.rfind('/')).c_str(), (dir + "/build").c_str()), 0);
    ASSERT_EQ(symlink((std::string(VEXIL_SOURCE_DIR) + "/examples").c_str(), (dir + "/examples").c_str()), 0);
    std::vector<ReadmeCommand> commands = readmeCommands();
    EXPECT_GE(commands.size(), 10u);
    for (const ReadmeCommand& c : commands) {
#ifdef VEXIL_SANITIZED
        if (c.text.find("ulimit -v") != std::string::npos) continue;  // the sanitizers reserve more than it allows
#endif
        RunResult r = runProgram("/bin/sh", {"-c", "cd \"$0\" && { " + c.text + "\n} 2>&1", dir});
        SCOPED_TRACE(c.text);
        if (!c.session) {
            EXPECT_EQ(r.status, 0) << r.out;
            continue;
        }
        std::istringstream out(r.out);
        std::vector<std::string> printed;
        for (std::string line; std::getline(out, line);)  // as the README's lines are read: indentation aside
            if (line.find_first_not_of(' ') != std::string::npos) printed.push_back(line.substr(line.find_first_not_of(' ')));
        EXPECT_EQ(printed, c.shown);
    }
    runProgram("/bin/rm", {"-rf", dir});
}

// --help says what the output is and what each exit status means.
TEST(Documentation, HelpExplainsTheOutput) {
    struct Case {
        const char* program;
        std::vector<const char*> words;
    } cases[] = {
        {VEXIL_BINARY, {"--> O.c+", "-1-> O.c+", "O. output", "I. internal", "i. input", "d. dummy", "error stream",
                        "Exit status: 0", "1 listed after warnings", "2 usage error"}},
        {VEXIL_APPLY_BINARY, {"standard output or to -o", "error stream", "Exit status: 0", "1\nwritten, a check failed",
                              "2 usage error"}},
        {VEXIL_UNFOLD_BINARY, {"error stream", "Exit status: 0", "2 usage error"}},
    };
    for (const Case& c : cases) {
        RunResult r = runProgram(c.program, {"--help"});
        for (const char* word : c.words) EXPECT_NE(r.out.find(word), std::string::npos) << c.program << ": " << word;
    }
}

}  // namespace
