/*
 * Gives each distinct set of two or more variables one gate variable, and later defines these
 * variables together through shared partial parities. xorLiteral reduces a list and registers its
 * set; emitClauses or handSets then takes the whole registry and leaves it empty. A set's position
 * in the registry is its id in the tree, which is how a node finds the variable to tie to its
 * parity.
 */
#include "sat/XorSetTree.h"

size_t LiteralListHash::operator()(const LiteralList* list) const {
    uint64_t h = 1469598103934665603ull;
    for (const Literal& a : *list) {
        h = (h ^ a.group) * 1099511628211ull;
        h = (h ^ a.index) * 1099511628211ull;
    }
    return static_cast<size_t>(h ^ (h >> 29));
}

bool LiteralListEqual::operator()(const LiteralList* a, const LiteralList* b) const {
    if (a->count != b->count) return false;
    for (uint32_t i = 0; i < a->count; i++)
        if ((*a)[i] != (*b)[i]) return false;
    return true;
}

void (*xorTreeInputObserver)(const GrowableArray<ElementList*>& sets) = nullptr;

XorSetTree::XorSetTree(CnfInstance& cnf, uint32_t group) : variableGroup(group), instance(&cnf) {}

XorSetTree::~XorSetTree() { clearRegistry(); }

void XorSetTree::clearRegistry() {
    // The keys point to sets that entries owns, so the map is emptied before they are deleted.
    lookup.clear();
    for (Entry& e : entries) delete e.set;
    entries.clear();
}

// Works on a copy because normaliseParity rewrites its list. For example, [~a, b, b] becomes {a}
// with the parity bit set, so the result is ~a and nothing is registered.
Literal XorSetTree::xorLiteral(const LiteralList& list) {
    LiteralList* set = new LiteralList(list);
    bool parity = normaliseParity(*set);
    Literal result;
    if (set->count < 2) {
        result = set->count == 0 ? LiteralFalse : (*set)[0];
        delete set;
    } else {
        auto found = lookup.find(set);
        if (found != lookup.end()) {
            result = entries[found->second].variable;
            delete set;
        } else {
            result = instance->gateVariable();  // tied to its node's gate by emitClauses
            lookup.emplace(set, entries.count);
            entries.append(Entry{set, result});
        }
    }
    return parity ? ~result : result;
}

void XorSetTree::takeSets(GrowableArray<ElementList*>& sets, GrowableArray<Literal>& out) {
    out.clear();
    sets.reserve(entries.count);
    for (const Entry& e : entries) {
        out.append(e.variable);
        ElementList* set = new ElementList(e.set->count);
        // Only the index is kept; emitNode rebuilds the literal in variableGroup, so every
        // registered literal must belong to that group.
        for (const Literal& a : *e.set) set->append(a.index);
        sets.append(set);
    }
    clearRegistry();
    if (xorTreeInputObserver) xorTreeInputObserver(sets);
}

XorTreeWeights XorSetTree::emitClauses(ClauseGroup g) {
    GrowableArray<ElementList*> sets;
    GrowableArray<Literal> out;
    takeSets(sets, out);
    XorTreeNode* root = buildXorTree(sets);
    sets.clearOwned();
    XorTreeWeights weights = measureXorTree(*root);
    emitNode(*root, LiteralFalse, out, g);
    delete root;
    return weights;
}

void XorSetTree::handSets(XorTreeFigures& figures) {
    GrowableArray<ElementList*> sets;
    GrowableArray<Literal> out;
    takeSets(sets, out);
    figures.holdSets(sets);
}

// q is the parity of all elements from the root down to this node. For {1,2,3} and {1,2,4}, one
// node gives x1^x2 and its two children add x3 and x4.
void XorSetTree::emitNode(const XorTreeNode& node, Literal parent, const GrowableArray<Literal>& out,
                          ClauseGroup g) {
    LiteralList inputs(node.elements.count + 1);
    inputs.append(parent);
    for (uint32_t e : node.elements) inputs.append(makeLiteral(variableGroup, e));
    Literal q = instance->xorOf(inputs, g);
    // Registered sets are distinct, so at most one ends at a node.
    if (node.setIds.count > 0) instance->addEquivalence(out[node.setIds.last()], q, g);
    for (const XorTreeNode* child : node.children) emitNode(*child, q, out, g);
}
