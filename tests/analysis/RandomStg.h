#ifndef VEXIL_TESTS_ANALYSIS_RANDOMSTG_H
#define VEXIL_TESTS_ANALYSIS_RANDOMSTG_H

// Random small STGs, consistent or not, for the consistency tests.

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

// A safe net of two or three cycles of places, one token each; a few moves
// skip ahead, a few transitions of different cycles are merged into one.
// Each cycle's moves rise and fall its own signals in turn; then some labels
// are changed: a sign flipped, another cycle's signal taken, a dummy made.
struct RandomStg {
    uint32_t places = 0;
    std::vector<std::vector<uint32_t>> preset, postset;  // per transition
    std::vector<int32_t> signal;                          // per transition, -1 for a dummy
    std::vector<bool> rising;
    uint32_t signals = 0;
    std::vector<uint32_t> marked;
};

inline RandomStg randomStg(std::mt19937& random) {
    auto next = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    RandomStg g;
    struct Move {
        uint32_t from, to, cycle;
        int32_t signal;
        bool rising;
    };
    std::vector<Move> moves;
    uint32_t cycles = 2 + next(2);
    for (uint32_t c = 0; c < cycles; c++) {
        uint32_t first = g.places, length = 2 * (1 + next(2));
        g.places += length;
        for (uint32_t i = 0; i < length; i++)
            moves.push_back({first + i, first + (i + 1) % length, c, int32_t(g.signals + i / 2), i % 2 == 0});
        g.signals += length / 2;
        for (uint32_t k = next(3); k > 0; k--) {
            uint32_t from = first + next(length);
            moves.push_back({from, first + next(length), c, next(2) ? -1 : int32_t(g.signals - 1 - next(length / 2)),
                             next(2) == 0});
        }
        g.marked.push_back(first + next(length));
    }
    for (Move& m : moves) {
        uint32_t change = next(12);
        if (change == 0) m.rising = !m.rising;
        if (change == 1) m.signal = int32_t(next(g.signals));
        if (change == 2) m.signal = -1;
    }
    std::vector<bool> merged(moves.size(), false);
    for (uint32_t m = 0; m < moves.size(); m++) {
        if (merged[m]) continue;
        std::set<uint32_t> pre{moves[m].from}, post{moves[m].to};
        uint32_t other = next(static_cast<uint32_t>(moves.size()));
        if (next(5) == 0 && !merged[other] && moves[other].cycle != moves[m].cycle) {
            merged[other] = true;
            pre.insert(moves[other].from);
            post.insert(moves[other].to);
        }
        g.preset.emplace_back(pre.begin(), pre.end());
        g.postset.emplace_back(post.begin(), post.end());
        g.signal.push_back(moves[m].signal);
        g.rising.push_back(moves[m].rising);
    }
    return g;
}

inline std::string labelOf(const RandomStg& g, uint32_t t) {
    if (g.signal[t] < 0) return "d" + std::to_string(t);
    return "s" + std::to_string(g.signal[t]) + (g.rising[t] ? "+" : "-") + "/" + std::to_string(t);
}

inline std::string gText(const RandomStg& g) {
    std::string text = ".outputs";
    for (uint32_t x = 0; x < g.signals; x++) text += " s" + std::to_string(x);
    text += "\n.dummy";
    for (uint32_t t = 0; t < g.signal.size(); t++)
        if (g.signal[t] < 0) text += " " + labelOf(g, t);
    text += "\n.graph\n";
    for (uint32_t t = 0; t < g.signal.size(); t++) {
        for (uint32_t p : g.preset[t]) text += "p" + std::to_string(p) + " " + labelOf(g, t) + "\n";
        for (uint32_t p : g.postset[t]) text += labelOf(g, t) + " p" + std::to_string(p) + "\n";
    }
    text += ".marking {";
    for (uint32_t p : g.marked) text += " p" + std::to_string(p);
    return text + " }\n.end\n";
}

#endif
