#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "PrefixFixture.h"
#include "apply/Plot.h"

namespace {

// A row at (codes in conflict after, pairs removed), of 10 pairs before.
EffectsRow row(double codesAfter, uint64_t removed, Verdict check = Verdict::Passes, bool known = true) {
    return EffectsRow{"r", {30, 4, 10}, {20, codesAfter, 10 - removed}, known, check};
}

bool gnuplotInstalled() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/gnuplot").c_str(), X_OK) == 0) return true;
    return false;
}

TEST(Plot, FormatFollowsTheExtension) {
    const std::pair<const char*, PlotFormat> cases[] = {
        {"a.png", PlotFormat::Png}, {"dir/A.PNG", PlotFormat::Png}, {"x.svg", PlotFormat::Svg},
        {".svg", PlotFormat::None}, {"a.pdf", PlotFormat::None},   {"png", PlotFormat::None},
        {"a.png.txt", PlotFormat::None}};
    for (const auto& c : cases) EXPECT_EQ(plotFormat(c.first), c.second) << c.first;
}

TEST(Plot, BestFrontKeepsTheRowsNoOtherPassingRowBeats) {
    const struct {
        std::vector<EffectsRow> rows;
        const char* front;  // per row
    } cases[] = {
        {{}, ""},
        {{row(2, 8)}, "1"},
        // (2,2) (1,4) (0,9) form the front; (2,5) and (1,6) lie behind it.
        {{row(2, 5), row(1, 6), row(2, 2), row(0, 9), row(1, 4)}, "00111"},
        // Ties: both rows at one point are on it; at equal codes, fewer pairs removed wins.
        {{row(1, 6), row(1, 6), row(1, 7)}, "110"},
        {{row(1, 6), row(1, 6), row(0, 6)}, "001"},
        // Failing, undecided and unknown rows are never on it and hide nothing.
        {{row(0, 0, Verdict::Fails), row(0, 0, Verdict::Undecided), row(0, 0, Verdict::Passes, false), row(3, 4)}, "0001"},
    };
    for (const auto& c : cases) {
        std::vector<bool> front = bestFront(c.rows);
        std::string seen;
        for (bool f : front) seen += f ? '1' : '0';
        EXPECT_EQ(seen, c.front);
    }
}

uint32_t crc32(const unsigned char* data, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        c ^= data[i];
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

uint32_t bigEndian(const std::string& s, size_t at) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The chunk types of a PNG, each checked against its CRC; empty when the
// signature, a length or a CRC is wrong.
std::vector<std::string> pngChunks(const std::string& png, uint32_t& width, uint32_t& height) {
    std::vector<std::string> types;
    if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {};
    for (size_t at = 8; at < png.size();) {
        if (at + 12 > png.size()) return {};
        uint32_t length = bigEndian(png, at);
        if (at + 12 + length > png.size()) return {};
        const unsigned char* typed = reinterpret_cast<const unsigned char*>(png.data()) + at + 4;
        if (crc32(typed, length + 4) != bigEndian(png, at + 8 + length)) return {};
        types.push_back(png.substr(at + 4, 4));
        if (types.back() == "IHDR") {
            width = bigEndian(png, at + 8);
            height = bigEndian(png, at + 12);
        }
        at += 12 + length;
    }
    return types;
}

// A path in the temporary directory with an extension, where nothing is yet; removed when the object goes.
struct PicturePath {
    std::string name;
    explicit PicturePath(const char* extension) : name(OutputPath().path() + extension) {}
    ~PicturePath() { std::remove(name.c_str()); }
    const std::string& path() const { return name; }
    bool exists() const { return access(name.c_str(), F_OK) == 0; }
};

size_t count(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) n++;
    return n;
}

// Rows with a front of three points (one shared by rows 2 and 5), a failing
// row, one without figures and a path of two steps.
struct Choice {
    std::vector<EffectsRow> rows{row(2, 5), row(1, 6), row(2, 2), row(0, 9), row(1, 6),
                                 row(0, 1, Verdict::Fails), row(0, 0, Verdict::Undecided, false), row(3, 8)};
    std::vector<EffectsRow> path{row(2, 5), row(1, 6)};
};

TEST(Plot, RendersAValidPngAndSvgWithTheFrontLabelled) {
    if (!gnuplotInstalled()) GTEST_SKIP() << "gnuplot (gnuplot-nox) is not installed";
    Choice c;
    PicturePath png(".png"), svg(".svg");
    std::string problem;
    ASSERT_TRUE(plotChoice(c.rows, &c.path, png.path(), problem)) << problem;
    ASSERT_TRUE(plotChoice(c.rows, nullptr, svg.path(), problem)) << problem;

    uint32_t width = 0, height = 0;
    std::string bytes = readFile(png.path());
    std::vector<std::string> chunks = pngChunks(bytes, width, height);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front(), "IHDR");
    EXPECT_EQ(chunks.back(), "IEND");
    EXPECT_GE(count(std::string(bytes), "IDAT"), 1u);
    EXPECT_EQ(width, 900u);
    EXPECT_EQ(height, 640u);
    EXPECT_GT(bytes.size(), 8000u);  // axes, points and labels, not a blank page

    std::string text = readFile(svg.path());
    EXPECT_EQ(text.compare(0, 5, "<?xml"), 0);
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_NE(text.find("</svg>"), std::string::npos);
    EXPECT_NE(text.find("signal codes in conflict after"), std::string::npos);
    EXPECT_NE(text.find("concurrent pairs removed"), std::string::npos);
    // The front's labels (rows 4, 2 and 5, 3), and none for the rows behind it or failing.
    EXPECT_EQ(count(text, "<text>4</text>"), 1u);
    EXPECT_EQ(count(text, "<text>2,5</text>"), 1u);
    EXPECT_EQ(count(text, "<text>3</text>"), 1u);
    // (Tic labels start with a space.)
    EXPECT_EQ(count(text, "<text>1</text>") + count(text, "<text>6</text>") + count(text, "<text>8</text>"), 0u);
    EXPECT_EQ(count(text, "<text>best front</text>"), 1u);
    EXPECT_EQ(count(text, "<text>fails or undecided</text>"), 1u);
    EXPECT_EQ(count(text, "<text>steps</text>"), 0u);  // no path given
    // With the path: its key and its steps numbered.
    ASSERT_TRUE(plotChoice(c.rows, &c.path, svg.path(), problem)) << problem;
    text = readFile(svg.path());
    EXPECT_EQ(count(text, "<text>steps</text>"), 1u);
    EXPECT_EQ(count(text, "<text>1</text>") + count(text, "<text>2</text>"), 2u);
    // Nothing to draw still draws the axes, and says why they are empty.
    ASSERT_TRUE(plotChoice({row(0, 0, Verdict::Fails, false)}, nullptr, svg.path(), problem)) << problem;
    EXPECT_EQ(count(readFile(svg.path()), "<text>no reduction has figures after</text>"), 1u);
}

TEST(Plot, ProblemsNameTheCause) {
    Choice c;
    std::string problem;
    EXPECT_FALSE(plotChoice(c.rows, nullptr, "choice.pdf", problem));
    EXPECT_EQ(problem, "cannot draw choice.pdf: its name ends in neither .png nor .svg");
    // Without gnuplot on the path, nothing is written.
    PicturePath out(".png");
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    bool drawn = plotChoice(c.rows, nullptr, out.path(), problem);
    setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(problem, "cannot run gnuplot (Debian package gnuplot-nox) to draw " + out.path());
    EXPECT_FALSE(out.exists());
}

}  // namespace
