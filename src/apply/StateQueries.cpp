/*
 * Answers reachability questions on a finished state graph without changing it. canFire spreads
 * backwards from the states that fire a transition, while pathTo follows the stored parents.
 * lassoFrom combines two forward searches with a cycle test: the first search finds the nearest
 * state on a cycle, the second the shortest way back to it.
 */
#include "apply/StateQueries.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace {

// Stands for "no edge" in the searches and "not visited" in the component search.
const uint32_t None = UINT32_MAX;

// Breadth first from s: per state the edge it was first reached by (None for
// s and the states not reached), and the reached states in order.
void searchFrom(const StateGraph& g, uint32_t s, std::vector<uint32_t>& byEdge, std::vector<uint32_t>& order) {
    byEdge.assign(g.stateCount(), None);
    std::vector<bool> seen(g.stateCount(), false);
    order.assign(1, s);
    seen[s] = true;
    for (size_t i = 0; i < order.size(); i++)
        for (uint32_t e = g.firstEdge[order[i]]; e < g.firstEdge[order[i] + 1]; e++)
            if (!seen[g.edgeTarget[e]]) {
                seen[g.edgeTarget[e]] = true;
                byEdge[g.edgeTarget[e]] = e;
                order.push_back(g.edgeTarget[e]);
            }
}

// The edges' transitions from the search's start to s, from the edges that first reached each state.
std::vector<uint32_t> traceBack(const StateGraph& g, const std::vector<uint32_t>& byEdge,
                                const std::vector<uint32_t>& source, uint32_t s) {
    std::vector<uint32_t> path;
    // The search's start has no edge, which ends the loop. A state that was not reached would also
    // give an empty path, so s must be one the search found.
    for (; byEdge[s] != None; s = source[byEdge[s]]) path.push_back(g.edgeTransition[byEdge[s]]);
    std::reverse(path.begin(), path.end());
    return path;
}

// Per edge: the state it leaves.
std::vector<uint32_t> edgeSources(const StateGraph& g) {
    std::vector<uint32_t> source(g.edgeTarget.size());
    for (uint32_t s = 0; s < g.stateCount(); s++)
        for (uint32_t e = g.firstEdge[s]; e < g.firstEdge[s + 1]; e++) source[e] = s;
    return source;
}

// Per state reached from s: whether it lies on a cycle (Tarjan's strongly
// connected components, iteratively).
std::vector<bool> onCycleFrom(const StateGraph& g, uint32_t s) {
    const uint32_t n = g.stateCount();
    std::vector<uint32_t> index(n, None), low(n), stack;
    std::vector<bool> onStack(n, false), onCycle(n, false);
    // These explicit frames replace recursion, so a long path in the graph cannot exhaust the call
    // stack.
    std::vector<std::pair<uint32_t, uint32_t>> calls;  // state, next edge
    uint32_t counter = 0;
    auto enter = [&](uint32_t v) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        onStack[v] = true;
        calls.push_back({v, g.firstEdge[v]});
    };
    enter(s);
    while (!calls.empty()) {
        uint32_t v = calls.back().first;
        uint32_t& e = calls.back().second;
        if (e < g.firstEdge[v + 1]) {
            // The edge is advanced before enter is called, because enter pushes to calls and may
            // leave the reference e dangling.
            uint32_t w = g.edgeTarget[e++];
            // A component of one state is a cycle only if it has an edge to itself, which the size
            // test below cannot see.
            if (w == v) onCycle[v] = true;
            if (index[w] == None) enter(w);
            else if (onStack[w]) low[v] = std::min(low[v], index[w]);
            continue;
        }
        calls.pop_back();
        if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[v]);
        // Only the first visited state of a component keeps low equal to index; the others stay on
        // the stack until that one is finished.
        if (low[v] != index[v]) continue;
        // The component is v and everything above it. With stack 4, 7, 9 and v = 7, top stops at
        // 2, one state lies above v, so 7 and 9 are marked and the stack shrinks to 4.
        size_t top = stack.size();
        while (stack[top - 1] != v) top--;
        bool cyclic = stack.size() - top > 0;  // more than v alone
        for (size_t i = top - 1; i < stack.size(); i++) {
            onStack[stack[i]] = false;
            if (cyclic) onCycle[stack[i]] = true;
        }
        stack.resize(top - 1);
    }
    return onCycle;
}

}  // namespace

std::vector<bool> canFire(const StateGraph& g, uint32_t t) {
    const uint32_t n = g.stateCount();
    // Predecessor lists, as a second edge array ordered by target.
    std::vector<uint32_t> firstIn(n + 1, 0), from(g.edgeTarget.size());
    // Counting at target + 1 makes the running sums the start of each list. For three states and
    // targets 1, 1, 2 the counts 0, 0, 2, 1 become 0, 0, 2, 3, so state 1 owns entries 0 and 1 and
    // state 2 owns entry 2.
    for (uint32_t target : g.edgeTarget) firstIn[target + 1]++;
    for (uint32_t s = 0; s < n; s++) firstIn[s + 1] += firstIn[s];
    // A moving write position per state, so that firstIn keeps the starts.
    std::vector<uint32_t> fill(firstIn.begin(), firstIn.end() - 1);
    std::vector<bool> can(n, false);
    std::vector<uint32_t> queue;
    for (uint32_t s = 0; s < n; s++)
        for (uint32_t e = g.firstEdge[s]; e < g.firstEdge[s + 1]; e++) {
            from[fill[g.edgeTarget[e]]++] = s;
            if (g.edgeTransition[e] == t && !can[s]) {
                can[s] = true;
                queue.push_back(s);
            }
        }
    // Every state enters the queue at most once, guarded by can, so cycles do not keep the loop
    // running.
    for (size_t i = 0; i < queue.size(); i++)
        for (uint32_t k = firstIn[queue[i]]; k < firstIn[queue[i] + 1]; k++)
            if (!can[from[k]]) {
                can[from[k]] = true;
                queue.push_back(from[k]);
            }
    return can;
}

std::vector<uint32_t> pathTo(const StateGraph& g, uint32_t s) {
    std::vector<uint32_t> path;
    // State 0 is its own parent, so the loop has to stop there.
    for (; s != 0; s = g.parent[s]) path.push_back(g.parentTransition[s]);
    std::reverse(path.begin(), path.end());
    return path;
}

bool lassoFrom(const StateGraph& g, uint32_t s, std::vector<uint32_t>& lead, std::vector<uint32_t>& cycle) {
    std::vector<uint32_t> byEdge, order;
    searchFrom(g, s, byEdge, order);
    std::vector<bool> onCycle = onCycleFrom(g, s);
    // The order is breadth first, so the first match is a nearest state on a cycle.
    auto entry = std::find_if(order.begin(), order.end(), [&](uint32_t v) { return onCycle[v]; });
    if (entry == order.end()) return false;
    std::vector<uint32_t> source = edgeSources(g);
    // The lead must be traced now, because the second search overwrites byEdge.
    lead = traceBack(g, byEdge, source, *entry);
    // Breadth first from the entry until an edge returns to it.
    const uint32_t c = *entry;
    searchFrom(g, c, byEdge, order);
    for (uint32_t v : order)
        for (uint32_t e = g.firstEdge[v]; e < g.firstEdge[v + 1]; e++)
            if (g.edgeTarget[e] == c) {
                // States come in order of distance from c, so the first edge back closes a
                // shortest cycle. For a self-loop v is c, the trace is empty and the cycle is that
                // single transition.
                cycle = traceBack(g, byEdge, source, v);
                cycle.push_back(g.edgeTransition[e]);
                return true;
            }
    assert(false && "a state on a cycle returns to itself");
    return false;
}
