#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "PrefixFixture.h"

// Runs vexil on every prefix file of the shared corpus of real controllers and
// compares the standard output, the error stream without the XOR statistics
// texts, the number of those texts, their non-optimised weights and the exit
// status with the expectations.
// The corpus is $CORPUS when set. The two largest controllers are the suite
// Largest, which CTest labels slow; Shared holds the rest.

namespace {

std::string corpusDirectory() {
    const char* corpus = std::getenv("CORPUS");
    if (corpus && *corpus) return corpus;
    return std::string(VEXIL_SOURCE_DIR) + "/../shared/corpus";
}

std::vector<std::string> corpusNames() {
    std::vector<std::string> names;
    DIR* dir = opendir(corpusDirectory().c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mci") == 0) names.push_back(name.substr(0, name.size() - 4));
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

long long fileSize(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 ? s.st_size : -1;
}

const size_t LargestCount = 2;

// The corpus names split into the LargestCount largest prefix files and the rest.
std::vector<std::string> corpusPart(bool largest) {
    std::vector<std::string> names = corpusNames(), bySize = names, part;
    std::stable_sort(bySize.begin(), bySize.end(), [](const std::string& a, const std::string& b) {
        return fileSize(corpusDirectory() + "/" + a + ".mci") > fileSize(corpusDirectory() + "/" + b + ".mci");
    });
    bySize.resize(std::min(bySize.size(), LargestCount));
    for (const std::string& name : names)
        if ((std::find(bySize.begin(), bySize.end(), name) != bySize.end()) == largest) part.push_back(name);
    return part;
}

std::string testName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Removes every "\n XOR set tree: ...\n" text, from its leading line feed to
// its trailing one, and returns how many there were; weights receives each
// text's non-optimised weight, one a line.
long cutXorStatistics(std::string& err, std::string& weights) {
    const std::string head = "\n XOR set tree: nodes=", weight = "optimised/non-optimised weight=";
    long found = 0;
    size_t at;
    while ((at = err.find(head)) != std::string::npos) {
        size_t end = err.find('\n', at + 1);
        std::string text = err.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        size_t w = text.find(weight);
        size_t slash = w == std::string::npos ? w : text.find('/', w + weight.size());
        size_t equals = slash == std::string::npos ? slash : text.find('=', slash);
        weights += (equals == std::string::npos ? "?" : text.substr(slash + 1, equals - slash - 1)) + "\n";
        err.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        found++;
    }
    return found;
}

class Corpus : public testing::TestWithParam<std::string> {};

TEST_P(Corpus, MatchesExpectations) {
    const std::string base = corpusDirectory() + "/" + GetParam();
#ifdef VEXIL_SANITIZED
    // The largest controllers take over ten minutes each under the sanitizers;
    // the normal build checks them, the sanitized one the rest.
    if (readFile(base + ".mci").size() > 16384) GTEST_SKIP() << "large controller, checked in the normal build";
#endif
    // The default enumerator of the maximal sets, then the SAT one.
    for (const std::vector<std::string>& args : {std::vector<std::string>{base + ".mci"},
                                                 std::vector<std::string>{"--enumerator=sat", base + ".mci"}}) {
        RunResult r = runProgram(VEXIL_BINARY, args);
        std::string err = r.err, weights;
        long xorLines = cutXorStatistics(err, weights);
        const std::string& how = args[0];
        EXPECT_EQ(r.status, std::stoi(readFile(base + ".status"))) << how;
        EXPECT_EQ(xorLines, std::stol(readFile(base + ".xorlines"))) << how;
        EXPECT_EQ(weights, readFile(base + ".xorweights")) << how;
        EXPECT_EQ(err, readFile(base + ".stderr")) << how;
        EXPECT_TRUE(r.out == readFile(base + ".stdout")) << how << ": standard output differs from " << base << ".stdout";
    }
}

INSTANTIATE_TEST_SUITE_P(Shared, Corpus, testing::ValuesIn(corpusPart(false)), testName);
INSTANTIATE_TEST_SUITE_P(Largest, Corpus, testing::ValuesIn(corpusPart(true)), testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Corpus);

// Without the corpus its tests are not even listed: a run under CI (CI=true)
// must not pass without them, and a corpus that is there must be whole.
TEST(CorpusPresence, TheCorpusIsThereUnderCiAndWhole) {
    const std::vector<std::string> names = corpusNames();
    const char* ci = std::getenv("CI");
    if (names.empty()) {
        if (ci && std::string(ci) == "true") FAIL() << "CI=true but no corpus at " << corpusDirectory();
        GTEST_SKIP() << "no corpus at " << corpusDirectory();
    }
    for (const std::string& name : names)
        for (const char* kind : {".stdout", ".stderr", ".status", ".xorlines", ".xorweights"})
            EXPECT_GE(fileSize(corpusDirectory() + "/" + name + kind), 0) << name << kind;
}

}  // namespace
