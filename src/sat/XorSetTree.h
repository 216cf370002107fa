#ifndef VEXIL_SAT_XORSETTREE_H
#define VEXIL_SAT_XORSETTREE_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

#include "sat/CnfInstance.h"
#include "sat/Literal.h"
#include "sat/XorTreeBuilder.h"
#include "sat/XorTreeFigures.h"
#include "util/GrowableArray.h"

// When set, sees the input sets of every tree that XorSetTree builds or hands
// over unbuilt, from the thread of its search; benchmarks record real trees
// with it. Null in vexil.
extern void (*xorTreeInputObserver)(const GrowableArray<ElementList*>& sets);

struct LiteralListHash {
    size_t operator()(const LiteralList* list) const;
};
struct LiteralListEqual {
    bool operator()(const LiteralList* a, const LiteralList* b) const;
};

// Shares one parity variable per distinct set of one variable group; the defining
// clauses are emitted at once, along a tree of shared subsets.
class XorSetTree {
public:
    XorSetTree(CnfInstance& instance, uint32_t variableGroup);
    ~XorSetTree();
    XorSetTree(const XorSetTree&) = delete;
    XorSetTree& operator=(const XorSetTree&) = delete;

    // A literal equal to the parity of the list, constrained once emitClauses has run.
    Literal xorLiteral(const LiteralList& list);
    // Builds the tree, adds every definition to g and empties the registry.
    // Returns the tree's figures, for the search's statistics line.
    XorTreeWeights emitClauses(ClauseGroup g);
    // For a formula that is not built: hands the registered sets to figures,
    // which give what emitClauses would return once asked; builds no tree,
    // adds no clause, empties the registry.
    void handSets(XorTreeFigures& figures);

    uint32_t numRegisteredSets() const { return entries.count; }

private:
    struct Entry {
        LiteralList* set;  // owned; ascending distinct positive literals
        Literal variable;
    };
    // The registry: entries in insertion order, looked up by content.
    GrowableArray<Entry> entries;
    std::unordered_map<const LiteralList*, uint32_t, LiteralListHash, LiteralListEqual> lookup;
    uint32_t variableGroup;
    CnfInstance* instance;  // not owned

    void clearRegistry();
    // The registered sets as the tree's input, owned by the caller; out receives
    // each set's variable by set id. Empties the registry.
    void takeSets(GrowableArray<ElementList*>& sets, GrowableArray<Literal>& out);
    void emitNode(const XorTreeNode& node, Literal parent, const GrowableArray<Literal>& out,
                  ClauseGroup g);
};

#endif
