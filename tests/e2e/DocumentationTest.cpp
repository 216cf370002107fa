#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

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
