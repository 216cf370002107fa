/*
 * Draws table rows as a picture in three stages: the file name selects the format, a gnuplot
 * script is built with the points inside it, and gnuplot runs on temporary files whose result goes
 * to the output writer. One function gives a row its point wherever it is drawn or compared, so
 * the front and the marks agree. The points are gathered in ordered maps, which merges rows with
 * equal figures and joins the front from left to right.
 */
#include "apply/Plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include "util/OutputFile.h"

namespace {

// A row's point: codes in conflict after, pairs removed.
struct Point {
    double x, y;
    // The order by x and then y makes a map keyed by Point merge equal points, and it is the order
    // in which the front is swept.
    bool operator<(const Point& p) const { return x < p.x || (x == p.x && y < p.y); }
};

Point pointOf(const EffectsRow& r) {
    // The counts are converted before the subtraction, so a larger count after gives a plain
    // negative number: 10 before and 14 after give -4.
    return {r.after.conflictCodes, double(r.before.concurrentPairs) - double(r.after.concurrentPairs)};
}

std::string number(double v) {
    char text[32];
    // Seventeen significant digits identify a double exactly, and the longest such text, with sign
    // and exponent, fits in the buffer.
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Row numbers as a label: at most three, then how many more.
std::string rowsLabel(const std::vector<uint32_t>& rows) {
    // The indices 0, 4, 6, 9 and 11 give "1,5,7 +2".
    std::string label;
    for (size_t i = 0; i < rows.size() && i < 3; i++) label += (i ? "," : "") + std::to_string(rows[i] + 1);
    if (rows.size() > 3) label += " +" + std::to_string(rows.size() - 3);
    return label;
}

// A tic step of 1, 2 or 5 times a power of ten that cuts [0, top] into at most ten.
double ticStep(double top) {
    double raw = top / 10;
    // Whole counts need no finer step than 1, and returning here also keeps zero away from the
    // logarithm.
    if (raw <= 1) return 1;
    // For top = 1300, raw is 130 and magnitude 100; 100 is too small, so the step is 200. For top
    // = 70, raw is 7 and even 5 is too small, which leads to the last return with 10.
    double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * magnitude >= raw) return m * magnitude;
    return 10 * magnitude;
}

// The gnuplot script: settings, the points as data blocks, one plot command.
std::string scriptOf(const std::vector<EffectsRow>& rows, const std::vector<EffectsRow>* path, PlotFormat format) {
    std::vector<bool> front = bestFront(rows);
    std::map<Point, std::vector<uint32_t>> passing, others, best;
    for (uint32_t i = 0; i < rows.size(); i++) {
        // Rows without figures after get no point, though the title still counts them.
        if (!rows[i].afterKnown) continue;
        (rows[i].check == Verdict::Passes ? passing : others)[pointOf(rows[i])].push_back(i);
        if (front[i]) best[pointOf(rows[i])].push_back(i);
    }
    std::vector<Point> steps;
    if (path && !path->empty()) {
        steps.push_back({path->front().before.conflictCodes, 0});
        for (const EffectsRow& r : *path)
            if (r.afterKnown) steps.push_back(pointOf(r));
    }
    // Starting from 0 keeps the origin in view, and the steps are included below so that arrows
    // leading beyond the rows' points still fit.
    double right = 0, top = 0;
    for (const auto* points : {&passing, &others})
        for (const auto& p : *points) {
            right = std::max(right, p.first.x);
            top = std::max(top, p.first.y);
        }
    for (const Point& p : steps) {
        right = std::max(right, p.x);
        top = std::max(top, p.y);
    }
    std::string s = format == PlotFormat::Svg
                        ? "set terminal svg size 900,640 noenhanced font \"sans,11\" background rgb \"white\"\n"
                        : "set terminal pngcairo size 900,640 noenhanced font \"sans,10\"\n";
    s += "set output\n";  // the standard output, which the caller sends to a file of its own
    // With a path the rows are the sets a goal search checked, numbered in the order it met them.
    const char* what = path ? (rows.size() == 1 ? " set checked" : " sets checked")
                            : (rows.size() == 1 ? " reduction" : " reductions");
    s += "set title \"" + std::to_string(rows.size()) + what + ": the best front joined, its rows numbered\"\n";
    s += "set xlabel \"signal codes in conflict after\"\nset ylabel \"concurrent pairs removed\"\n";
    s += "set grid\nset key outside top center horizontal\n";
    s += "set xtics " + number(ticStep(right)) + "\nset ytics " + number(ticStep(top)) + "\n";
    // A margin around the points, wider on the right for the labels, which start at their points.
    const double padX = std::max(0.5, right / 20), padY = std::max(0.5, top / 20);
    s += "set xrange [" + number(-padX) + ":" + number(right + std::max(0.5, right / 8)) + "]\n";
    s += "set yrange [" + number(-padY) + ":" + number(top + padY) + "]\n";
    std::vector<std::string> plots;
    if (!passing.empty()) {
        s += "$passes << EOD\n";
        // The third column is the size of the mark: 1.3 for one row, 2.3 for five, and 4 from 31
        // rows on, so that a crowded point does not cover its neighbours.
        for (const auto& p : passing)
            s += number(p.first.x) + " " + number(p.first.y) + " " +
                 number(std::min(4.0, 1.3 + 0.5 * std::sqrt(double(p.second.size() - 1)))) + "\n";
        s += "EOD\n";
        plots.push_back("$passes using 1:2:3 with points pt 7 ps variable "
                        "lc rgb \"#4a78b5\" title \"passes (larger: several rows)\"");
    }
    if (!others.empty()) {
        s += "$others << EOD\n";
        for (const auto& p : others) s += number(p.first.x) + " " + number(p.first.y) + "\n";
        s += "EOD\n";
        plots.push_back("$others using 1:2 with points pt 2 ps 1.3 lc rgb \"#909090\" title \"fails or undecided\"");
    }
    if (!best.empty()) {
        s += "$front << EOD\n";
        for (const auto& p : best)
            s += number(p.first.x) + " " + number(p.first.y) + " \"" + rowsLabel(p.second) + "\"\n";
        s += "EOD\n";
        // The same block is drawn twice, first as a line with marks and then as text taken from
        // its third column.
        plots.push_back("$front using 1:2 with linespoints pt 7 ps 1.4 lw 2 lc rgb \"#c0392b\" title \"best front\"");
        plots.push_back("$front using 1:2:3 with labels left offset char 0.8,0.8 tc rgb \"#c0392b\" notitle");
    }
    // An arrow needs two points, so a path in which no step has figures after draws nothing.
    if (steps.size() > 1) {
        s += "$path << EOD\n";
        // Vectors take a start and a difference, not two ends: the first step from (12, 0) to (8,
        // 3) is written "12 0 -4 3 1". The label command adds the two again to put the number at
        // the tip.
        for (size_t k = 0; k + 1 < steps.size(); k++)
            s += number(steps[k].x) + " " + number(steps[k].y) + " " + number(steps[k + 1].x - steps[k].x) + " " +
                 number(steps[k + 1].y - steps[k].y) + " " + std::to_string(k + 1) + "\n";
        s += "EOD\n";
        plots.push_back("$path using 1:2:3:4 with vectors head filled lw 2 lc rgb \"#27ae60\" title \"steps\"");
        plots.push_back("$path using ($1 + $3):($2 + $4):5 with labels right offset char -0.8,-0.8 "
                        "tc rgb \"#27ae60\" notitle");
    }
    // A plot command needs at least one element, and NaN is one that draws no point under the
    // message.
    if (plots.empty()) {
        s += "set label \"no reduction has figures after\" at graph 0.5, graph 0.5 center\n";
        plots.push_back("NaN notitle");
    }
    s += "plot ";
    for (size_t k = 0; k < plots.size(); k++) s += (k ? ", \\\n     " : "") + plots[k];
    return s + "\nunset output\n";
}

// Runs gnuplot on the script, its standard output into bytes.
bool runGnuplot(const std::string& script, const std::string& file, std::vector<unsigned char>& bytes,
                std::string& problem) {
    const char* directory = std::getenv("TMPDIR");
    std::string base = std::string(directory && *directory ? directory : "/tmp") + "/vexil-apply";
    std::string input = base + ".gnuplot.XXXXXX", output = base + ".plot.XXXXXX";
    // mkstemp replaces the XXXXXX in place, so both strings hold the real file names from here on.
    // The second file is not tried when the first fails.
    int in = mkstemp(&input[0]);
    int out = in < 0 ? -1 : mkstemp(&output[0]);
    bool written = out >= 0 && write(in, script.data(), script.size()) == static_cast<ssize_t>(script.size());
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"gnuplot", input.c_str(), nullptr};
    pid_t pid;
    int status = 0;
    // The order matters: nothing is started without a complete script, and pid has a value only
    // after a successful spawn. ran means started and waited for, while the exit status is judged
    // below.
    bool ran = written &&
               posix_spawnp(&pid, "gnuplot", &actions, nullptr, const_cast<char* const*>(argv), environ) == 0 &&
               waitpid(pid, &status, 0) == pid;
    posix_spawn_file_actions_destroy(&actions);
    bytes.clear();
    if (ran && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        std::ifstream result(output, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
    }
    if (in >= 0) unlink(input.c_str());
    if (out >= 0) unlink(output.c_str());
    // Success is judged by the bytes, so an exit status of 0 with an empty picture is also a
    // failure.
    if (!bytes.empty()) return true;
    problem = !written ? "cannot write a temporary file in " + base.substr(0, base.rfind('/'))
              : ran    ? "gnuplot failed to draw " + file
                       : "cannot run gnuplot (Debian package gnuplot-nox) to draw " + file;
    return false;
}

}  // namespace

PlotFormat plotFormat(const char* file) {
    size_t n = std::strlen(file);
    if (n < 5) return PlotFormat::None;  // a name before the extension
    if (strcasecmp(file + n - 4, ".png") == 0) return PlotFormat::Png;
    if (strcasecmp(file + n - 4, ".svg") == 0) return PlotFormat::Svg;
    return PlotFormat::None;
}

std::vector<bool> bestFront(const std::vector<EffectsRow>& rows) {
    std::vector<uint32_t> candidates;
    for (uint32_t i = 0; i < rows.size(); i++)
        if (rows[i].afterKnown && rows[i].check == Verdict::Passes) candidates.push_back(i);
    // By codes, then pairs removed: a row is dominated exactly when an earlier one with other figures has
    // no more pairs removed, so the front keeps the rows whose pairs removed fall below every earlier point's.
    std::sort(candidates.begin(), candidates.end(), [&](uint32_t a, uint32_t b) {
        Point p = pointOf(rows[a]), q = pointOf(rows[b]);
        // Equal points fall back to the row index, because std::sort does not keep the order of
        // equal elements by itself.
        return p < q || (!(q < p) && a < b);
    });
    std::vector<bool> front(rows.size(), false);
    bool any = false;
    Point last{0, 0};  // the last point on the front
    // For (2,5), (2,5), (2,7), (3,5), (4,1) the first row is taken, the second is kept as the same
    // point, the next two are not below 5 and drop out, and (4,1) joins the front.
    for (uint32_t i : candidates) {
        Point p = pointOf(rows[i]);
        bool same = any && p.x == last.x && p.y == last.y;
        if (!any || same || p.y < last.y) {
            front[i] = true;
            any = true;
            last = p;
        }
    }
    return front;
}

bool plotChoice(const std::vector<EffectsRow>& rows, const std::vector<EffectsRow>* path, const std::string& file,
                std::string& problem) {
    // Cleared first because an empty problem on a false return tells the caller that the final
    // write failed.
    problem.clear();
    PlotFormat format = plotFormat(file.c_str());
    if (format == PlotFormat::None) {
        problem = "cannot draw " + file + ": its name ends in neither .png nor .svg";
        return false;
    }
    std::vector<unsigned char> bytes;
    if (!runGnuplot(scriptOf(rows, path, format), file, bytes, problem)) return false;
    return writeOutputFile(file.c_str(), bytes);
}
