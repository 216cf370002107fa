#include "apply/GoalSearch.h"

#include <algorithm>
#include <cassert>
#include <map>

#include "apply/ListedReductions.h"
#include "apply/SymbolicEffects.h"
#include "util/ThreadPool.h"

namespace {

uint64_t removed(const EffectsRow& r) { return r.before.concurrentPairs - r.after.concurrentPairs; }

// -1 when a is better, 1 when b is, 0 on equal figures.
int compareFigures(Goal goal, const EffectsRow& a, const EffectsRow& b) {
    auto order = [](double x, double y) { return x < y ? -1 : x > y ? 1 : 0; };
    int c;
    if (goal == Goal::Conflicts) {
        if ((c = order(a.after.conflictCodes, b.after.conflictCodes))) return c;
        if ((c = order(double(removed(a)), double(removed(b))))) return c;
        return order(b.after.states, a.after.states);
    }
    if ((c = order(a.after.states, b.after.states))) return c;
    if ((c = order(double(removed(a)), double(removed(b))))) return c;
    return order(a.after.conflictCodes, b.after.conflictCodes);
}

// A set of reductions, numbered in the run's table of reductions, ascending.
typedef std::vector<uint32_t> Members;

struct Node {
    Members members;
    int parent = -1;      // the set it extends, -1 for the empty set
    uint32_t added = 0;   // the reduction it adds to its parent
    EffectsRow row;
    bool checked = false;
};

class Search {
public:
    Search(const EffectsBase& base, const std::vector<AppliedReduction>& given, const GoalSettings& settings)
        : base(base), given(given), settings(settings), threads(threadsForJobs(settings.jobs)) {}

    bool run(GoalOutcome& outcome, std::string& problem) {
        Node root;
        root.row.before = root.row.after = base.before;
        root.row.check = Verdict::Passes;
        root.checked = true;
        nodes.push_back(root);
        known[Members()] = 0;
        if (given.empty() && !listed(Members(), original, problem)) return false;
        for (const AppliedReduction& r : given) numberOf(r);
        int best = 0;
        std::vector<int> beam{0};
        for (uint32_t size = 1; size <= settings.maxReductions && !beam.empty(); size++) {
            std::vector<int> fresh = extend(beam);
            if (!evaluate(fresh, outcome, problem)) return false;
            beam = select(fresh, best, outcome);
        }
        explain(best, outcome);
        for (const Node& n : nodes)
            if (n.checked && n.row.afterKnown && !n.members.empty()) outcome.sets.push_back(n.row);
        for (int n = best; n > 0; n = nodes[size_t(n)].parent) {
            GoalStep step;
            step.added = table[nodes[size_t(n)].added];
            step.row = nodes[size_t(n)].row;
            step.row.reduction = step.added.text;
            outcome.steps.push_back(step);
        }
        std::reverse(outcome.steps.begin(), outcome.steps.end());
        outcome.result = nodes[size_t(best)].row;
        evidence(nodes[size_t(best)].members, outcome);
        return true;
    }

private:
    const EffectsBase& base;
    const std::vector<AppliedReduction>& given;
    const GoalSettings& settings;
    const unsigned threads;
    std::vector<AppliedReduction> table;       // every reduction met, numbered in the order met
    std::map<std::string, uint32_t> byText;
    std::vector<uint32_t> original;            // what vexil lists for the original, numbered
    std::vector<Node> nodes;
    std::map<Members, int> known;              // every set met, to its node

    uint32_t numberOf(const AppliedReduction& r) {
        auto found = byText.find(r.text);
        if (found != byText.end()) return found->second;
        table.push_back(r);
        return byText[r.text] = static_cast<uint32_t>(table.size() - 1);
    }

    std::vector<AppliedReduction> reductionsOf(const Members& m) const {
        std::vector<AppliedReduction> chosen;
        for (uint32_t k : m) chosen.push_back(table[k]);
        return chosen;
    }

    // What vexil lists for the original reduced by m, numbered.
    bool listed(const Members& m, std::vector<uint32_t>& numbers, std::string& problem) {
        StgNet reduced;
        if (m.empty()) reduced = *base.net;
        else reducedNet(base, reductionsOf(m), reduced);
        std::vector<std::string> lines;
        if (!listedReductions(reduced, settings.jobs, lines, problem, settings.maxEvents)) return false;
        for (const std::string& line : lines) {
            AppliedReduction r;
            std::string unused;
            if (parseReduction(line, *base.net, r, unused)) numbers.push_back(numberOf(r));
        }
        return true;
    }

    // The candidates of a set: the reductions given, or what vexil lists for
    // the original and for the set's net.
    std::vector<uint32_t> candidatesOf(const Node& n) {
        if (!given.empty()) {
            std::vector<uint32_t> all;
            for (const AppliedReduction& r : given) all.push_back(byText.at(r.text));
            return all;
        }
        std::vector<uint32_t> all = original;
        std::string ignored;  // a set whose net cannot be unfolded passed no check: not in a beam
        if (!n.members.empty()) listed(n.members, all, ignored);
        return all;
    }

    // The sets one reduction larger than those of the beam, each met once.
    std::vector<int> extend(const std::vector<int>& beam) {
        std::vector<int> fresh;
        for (int b : beam) {
            std::vector<uint32_t> candidates = candidatesOf(nodes[size_t(b)]);
            for (uint32_t c : candidates) {
                Members m = nodes[size_t(b)].members;
                if (std::binary_search(m.begin(), m.end(), c)) continue;
                m.insert(std::upper_bound(m.begin(), m.end(), c), c);
                if (known.count(m)) continue;
                Node n;
                n.members = m;
                n.parent = b;
                n.added = c;
                known[m] = static_cast<int>(nodes.size());
                fresh.push_back(static_cast<int>(nodes.size()));
                nodes.push_back(n);
            }
        }
        return fresh;
    }

    // The figures of the fresh sets; on BDDs their checks as well, all in one batch.
    bool evaluate(const std::vector<int>& fresh, GoalOutcome& outcome, std::string& problem) {
        outcome.evaluated += fresh.size();
        if (base.symbolic) {
            std::vector<std::vector<AppliedReduction>> sets;
            for (int n : fresh) sets.push_back(reductionsOf(nodes[size_t(n)].members));
            SymbolicRun run;
            run.maxNodes = base.maxNodes;
            run.threads = base.threads;
            run.rule = base.rule;
            std::vector<EffectsRow> rows;
            if (!sets.empty() && !symbolicSetEffects(*base.text, *base.net, sets, run, rows, problem)) return false;
            for (size_t k = 0; k < fresh.size(); k++) {
                nodes[size_t(fresh[k])].row = rows[k];
                nodes[size_t(fresh[k])].checked = true;
            }
            outcome.checked += fresh.size();
            return true;
        }
        runParallel(static_cast<uint32_t>(fresh.size()), threads, [&](uint32_t i, unsigned) {
            Node& n = nodes[size_t(fresh[i])];
            bool above;
            n.row = setFigures(base, reductionsOf(n.members), above);
        });
        return true;
    }

    bool better(int a, int b) const {
        const Node &x = nodes[size_t(a)], &y = nodes[size_t(b)];
        int c = compareFigures(settings.goal, x.row, y.row);
        if (c) return c < 0;
        if (x.members.size() != y.members.size()) return x.members.size() < y.members.size();
        std::vector<std::string> tx, ty;
        for (uint32_t k : x.members) tx.push_back(table[k].text);
        for (uint32_t k : y.members) ty.push_back(table[k].text);
        std::sort(tx.begin(), tx.end());
        std::sort(ty.begin(), ty.end());
        return tx < ty;
    }

    // Ranks the fresh sets, checks them best first until the beam is full,
    // and returns the next beam; best follows the best set that passes.
    std::vector<int> select(const std::vector<int>& fresh, int& best, GoalOutcome& outcome) {
        std::vector<int> ranked;
        for (int n : fresh)
            if (nodes[size_t(n)].row.afterKnown && !hopeless(n, best)) ranked.push_back(n);
        std::sort(ranked.begin(), ranked.end(), [&](int a, int b) { return better(a, b); });
        std::vector<int> beam;
        // Checked in batches of the beam's width, whatever the threads: which sets are checked is part of the answer.
        const size_t batch = std::max<size_t>(settings.beam, 1);
        for (size_t at = 0; base.symbolic && at < ranked.size() && beam.size() < settings.beam; at++)
            if (nodes[size_t(ranked[at])].row.check == Verdict::Passes) beam.push_back(ranked[at]);
        for (size_t at = 0; !base.symbolic && at < ranked.size() && beam.size() < settings.beam; at += batch) {
            const size_t end = std::min(ranked.size(), at + batch);
            runParallel(static_cast<uint32_t>(end - at), threads, [&](uint32_t i, unsigned) {
                Node& n = nodes[size_t(ranked[at + i])];
                n.row.check = setCheck(base, reductionsOf(n.members), settings.maxEvents);
                n.checked = true;
            });
            outcome.checked += end - at;
            for (size_t k = at; k < end && beam.size() < settings.beam; k++)
                if (nodes[size_t(ranked[k])].row.check == Verdict::Passes) beam.push_back(ranked[k]);
        }
        if (!beam.empty() && better(beam[0], best)) best = beam[0];
        return beam;
    }

    // A set that cannot lead to a set better than best: removed pairs only
    // grow with the set (the new places only remove behaviour), so with no
    // code left in conflict by best, a set that removes more pairs is out.
    bool hopeless(int n, int best) const {
        if (settings.goal != Goal::Conflicts) return false;
        const EffectsRow &r = nodes[size_t(n)].row, &b = nodes[size_t(best)].row;
        return b.after.conflictCodes == 0 && removed(r) > removed(b);
    }

    void evidence(const Members& chosen, GoalOutcome& outcome) const {
        if (base.symbolic || base.rule != CountRule::Every || outcome.result.after.conflictCodes == 0) return;
        if (chosen.empty()) {
            outcome.evidence = codeConflicts(base.states.states, base.codes, base.signals);
        } else {
            StgNet reduced;
            reducedNet(base, reductionsOf(chosen), reduced);
            ReducedStates after;
            if (exploreReduced(*base.net, base.states.states, reduced, base.states.maxStates, after) !=
                Exploration::Complete)
                return;
            outcome.evidence = codeConflicts(after, base.codes, base.signals);
        }
        outcome.evidenceKnown = true;
    }

    // Of the chosen set's extensions: how many, and how many have fewer codes
    // in conflict but did not pass their check.
    void explain(int best, GoalOutcome& outcome) {
        const Node& b = nodes[size_t(best)];
        outcome.atLimit = b.members.size() >= settings.maxReductions;
        if (outcome.atLimit) return;
        std::vector<uint32_t> candidates = candidatesOf(b);
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (uint32_t c : candidates) {
            Members m = b.members;
            if (std::binary_search(m.begin(), m.end(), c)) continue;
            m.insert(std::upper_bound(m.begin(), m.end(), c), c);
            outcome.extensions++;
            auto found = known.find(m);
            if (found == known.end()) continue;
            const Node& n = nodes[size_t(found->second)];
            if (n.checked && n.row.afterKnown && n.row.after.conflictCodes < b.row.after.conflictCodes &&
                n.row.check != Verdict::Passes)
                outcome.fewerButFailing++;
        }
    }
};

}  // namespace

bool betterForGoal(Goal goal, const EffectsRow& a, const EffectsRow& b) { return compareFigures(goal, a, b) < 0; }

bool searchGoal(const EffectsBase& base, const std::vector<AppliedReduction>& given, const GoalSettings& settings,
                GoalOutcome& outcome, std::string& problem) {
    outcome = GoalOutcome();
    Search search(base, given, settings);
    return search.run(outcome, problem);
}
