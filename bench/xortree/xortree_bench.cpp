// The XOR tree builder on the input sets of real runs.
//
//   xortree_bench dump OUT prefix.mci ...   run the searches of each prefix (one thread) and write
//                                           the input sets of every tree they build to OUT
//   xortree_bench check SETS ...            build each tree with the earlier construction and with
//                                           buildXorTree on each of its paths, and compare them
//                                           node for node
//   xortree_bench time [-r N] SETS ...      time both builders over all trees, N rounds (default 3),
//                                           alternating; prints seconds and their ratio
//   xortree_bench run [-r N] SETS ...       buildXorTree alone over all trees, N rounds (default 1):
//                                           the best round's seconds and a digest of the trees, so
//                                           that two builds can be compared for time and output
//
// A sets file holds one block per tree: a line "tree N", then N lines of
// element indices separated by blanks.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ReferenceXorTreeBuilder.h"
#include "analysis/PrefixQueries.h"
#include "reduce/FindReductions.h"
#include "report/Messages.h"

namespace {

// One tree's input: the inner vectors are its sets, in file order, each with its element indices
// in the order read.
typedef std::vector<std::vector<uint32_t>> Family;

// The observer is a plain function without a context argument, so dumpSets reaches its output
// through this variable. It must be open for as long as dumpSets is installed.
FILE* dumpFile = nullptr;
std::mutex dumpLock;

void dumpSets(const GrowableArray<ElementList*>& sets) {
    // Held for the whole block, not per line, so that blocks written by concurrent calls could not
    // interleave.
    std::lock_guard<std::mutex> hold(dumpLock);
    std::fprintf(dumpFile, "tree %u\n", sets.count);
    for (const ElementList* s : sets) {
        for (uint32_t i = 0; i < s->count; i++) std::fprintf(dumpFile, i ? " %u" : "%u", (*s)[i]);
        std::fputc('\n', dumpFile);
    }
}

int dump(const char* out, int count, char** paths) {
    dumpFile = std::fopen(out, "w");
    if (!dumpFile) {
        std::perror(out);
        return 2;
    }
    // Installed only once the file is open and removed before it is closed, so dumpSets never
    // writes to a null or closed stream.
    xorTreeInputObserver = dumpSets;
    for (int k = 0; k < count; k++) {
        Prefix* prefix = loadPrefix(paths[k]);
        if (ErrorLevel < 2) {
            CausalIndex index(*prefix);
            ConcurrencyRelation relation(index);
            BitSet dead;
            deadTransitions(*prefix, dead);
            ReductionLists result;
            // The result itself is not used. The search runs for its side effect, the calls to
            // dumpSets for the trees it builds.
            searchDelayableTransitions(index, relation, dead, result);
            result.clearOwned();
        }
        // The index keeps a pointer to the prefix, so the block above must have ended, destroying
        // it, before this. The net goes first because it is reached through the prefix.
        delete prefix->net;
        delete prefix;
        if (ErrorLevel >= 2) std::fprintf(stderr, "xortree_bench: %s not searched\n", paths[k]);
        // Without this reset one prefix that failed would keep all later ones from being searched.
        ErrorLevel = 0;
    }
    xorTreeInputObserver = nullptr;
    // Closing flushes what is still buffered, so a failure of that last write also gives exit code
    // 2.
    return std::fclose(dumpFile) == 0 ? 0 : 2;
}

// Appends the families of one file to out and returns false only when the file cannot be opened.
// Lines before the first "tree " header are ignored, and the number in a header is not parsed: a
// block runs to the next header or the end. "tree 2", "3 5", "7" gives {{3, 5}, {7}}.
bool readFamilies(const char* path, std::vector<Family>& out) {
    FILE* in = std::fopen(path, "r");
    if (!in) {
        std::perror(path);
        return false;
    }
    std::string line;
    Family* current = nullptr;
    // The loop has no end condition because EOF must first pass through the body as a line end;
    // otherwise a last line without a newline would be lost.
    for (int c = std::fgetc(in);; c = std::fgetc(in)) {
        if (c != '\n' && c != EOF) {
            line += static_cast<char>(c);
            continue;
        }
        if (line.compare(0, 5, "tree ") == 0) {
            out.emplace_back();
            // Taken anew after each append, since growing out may move the families and leave an
            // older pointer dangling.
            current = &out.back();
        } else if (!line.empty() && current) {
            current->emplace_back();
            const char* p = line.c_str();
            char* end;
            // strtoul leaves end at p when it finds no number, which ends the loop. For "3 17" it
            // reads 3, then 17, then stops at the terminator.
            for (unsigned long e = std::strtoul(p, &end, 10); end != p; e = std::strtoul(p, &end, 10)) {
                current->back().push_back(static_cast<uint32_t>(e));
                p = end;
            }
        }
        line.clear();
        if (c == EOF) break;
    }
    std::fclose(in);
    return true;
}

// Allocates one ElementList per set. They belong to the caller, who releases them with clearOwned
// when no builder needs them any more.
GrowableArray<ElementList*> makeSets(const Family& family) {
    GrowableArray<ElementList*> sets;
    for (const auto& s : family) {
        ElementList* elements = new ElementList();
        for (uint32_t e : s) elements->append(e);
        sets.append(elements);
    }
    return sets;
}

// Children in order, elements and set ids in their stored order.
bool sameNodes(const XorTreeNode& a, const XorTreeNode& b) {
    // Equal counts are a precondition of the loops below, which index b with a's bounds.
    if (a.children.count != b.children.count || a.setIds.count != b.setIds.count ||
        a.elements.count != b.elements.count)
        return false;
    for (uint32_t i = 0; i < a.setIds.count; i++)
        if (a.setIds[i] != b.setIds[i]) return false;
    for (uint32_t i = 0; i < a.elements.count; i++)
        if (a.elements[i] != b.elements[i]) return false;
    for (uint32_t i = 0; i < a.children.count; i++)
        if (!sameNodes(*a.children[i], *b.children[i])) return false;
    return true;
}

// timeBuilder takes a pointer to a one-argument function, the type of buildXorTreeReference. This
// wrapper gives buildXorTree that form and leaves the path to it.
XorTreeNode* buildChosen(const GrowableArray<ElementList*>& sets) { return buildXorTree(sets); }

// Exit code 0 when all trees agree, 1 when some differ, 2 as soon as a file cannot be opened, and
// then without the summary line.
int check(int count, char** paths) {
    // Parallel to names and walked by the literal bound 4 below; a new path has to be added in all
    // three places.
    const XorTreePath ways[] = {XorTreePath::Chosen, XorTreePath::Sparse, XorTreePath::PairTable,
                                XorTreePath::Lookup};
    const char* const names[] = {"chosen", "sparse", "pair table", "lookup"};
    uint32_t trees = 0, differ = 0;
    for (int k = 0; k < count; k++) {
        std::vector<Family> families;
        if (!readFamilies(paths[k], families)) return 2;
        for (size_t i = 0; i < families.size(); i++) {
            GrowableArray<ElementList*> sets = makeSets(families[i]);
            XorTreeNode* reference = buildXorTreeReference(sets);
            bool same = true;
            for (uint32_t w = 0; w < 4; w++) {
                // The pair table is n by n: beyond some thousands of sets it is never chosen.
                if (ways[w] == XorTreePath::PairTable && sets.count > 4096) continue;
                XorTreeNode* built = buildXorTree(sets, ways[w]);
                if (!sameNodes(*built, *reference)) {
                    same = false;
                    std::printf("%s: tree %zu (%zu sets) differs on the %s path\n", paths[k], i,
                                families[i].size(), names[w]);
                }
                delete built;
            }
            // Counts trees, not paths: a tree that differs on two paths prints two lines but adds
            // one here.
            if (!same) differ++;
            trees++;
            delete reference;
            sets.clearOwned();
        }
    }
    std::printf("%u trees compared, %u differ\n", trees, differ);
    return differ ? 1 : 0;
}

double timeBuilder(XorTreeNode* (*build)(const GrowableArray<ElementList*>&),
                   const std::vector<GrowableArray<ElementList*>>& all) {
    auto start = std::chrono::steady_clock::now();
    // The time covers building and deleting each tree, for both builders alike, and only one tree
    // is alive at a time.
    for (const auto& sets : all) delete build(sets);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int timeBoth(int rounds, int count, char** paths) {
    std::vector<GrowableArray<ElementList*>> all;
    for (int k = 0; k < count; k++) {
        std::vector<Family> families;
        if (!readFamilies(paths[k], families)) return 2;
        // All inputs are made before the first round, so reading and parsing stay out of the
        // times.
        for (const Family& f : families) all.push_back(makeSets(f));
    }
    double reference = 0, built = 0;
    for (int r = 0; r < rounds; r++) {
        // Whichever builder goes second may profit from warm caches, so the order swaps each
        // round. An even number of rounds gives both the first place equally often; with 3, the
        // reference has it twice.
        if (r % 2) {
            built += timeBuilder(buildChosen, all);
            reference += timeBuilder(buildXorTreeReference, all);
        } else {
            reference += timeBuilder(buildXorTreeReference, all);
            built += timeBuilder(buildChosen, all);
        }
    }
    // Prints means per round. A ratio above 1 means buildXorTree is faster: totals of 6 s and 2 s
    // print 3.00.
    std::printf("%zu trees, %d rounds: earlier %.3f s, now %.3f s, ratio %.2f\n", all.size(), rounds,
                reference / rounds, built / rounds, built > 0 ? reference / built : 0.0);
    for (auto& sets : all) sets.clearOwned();
    return 0;
}

// Folds the tree into h in a fixed order: children, set ids and elements.
uint64_t digestNode(const XorTreeNode& node, uint64_t h) {
    // The multiplication after each xor makes the result depend on the order of the values, not
    // just on which occur.
    auto mix = [&h](uint64_t x) { h = (h ^ x) * 0x100000001B3ull; };
    // Each count precedes its members so that different splits stay apart: ids {1} with elements
    // {2, 3} would otherwise feed the same values as ids {1, 2} with elements {3}.
    mix(node.children.count);
    mix(node.setIds.count);
    for (uint32_t id : node.setIds) mix(id);
    mix(node.elements.count);
    for (uint32_t e : node.elements) mix(e);
    for (const XorTreeNode* child : node.children) h = digestNode(*child, h);
    return h;
}

int runChosen(int rounds, int count, char** paths) {
    std::vector<GrowableArray<ElementList*>> all;
    for (int k = 0; k < count; k++) {
        std::vector<Family> families;
        if (!readFamilies(paths[k], families)) return 2;
        for (const Family& f : families) all.push_back(makeSets(f));
    }
    uint64_t digest = 0xCBF29CE484222325ull;
    double best = 0;
    for (int r = 0; r < rounds; r++) {
        auto start = std::chrono::steady_clock::now();
        for (const auto& sets : all) {
            XorTreeNode* root = buildXorTree(sets);
            // Taken in the first round only, so the digest does not depend on the number of
            // rounds. It is chained through all trees, so the order of the files matters.
            if (r == 0) digest = digestNode(*root, digest);
            delete root;
        }
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r == 0 || s < best) best = s;
    }
    std::printf("%zu trees, best of %d rounds: %.3f s, digest %016llx\n", all.size(), rounds, best,
                static_cast<unsigned long long>(digest));
    for (auto& sets : all) sets.clearOwned();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    installMemoryExhaustionHandler();
    if (argc >= 4 && std::strcmp(argv[1], "dump") == 0) return dump(argv[2], argc - 3, argv + 3);
    if (argc >= 3 && std::strcmp(argv[1], "check") == 0) return check(argc - 2, argv + 2);
    if (argc >= 3 && std::strcmp(argv[1], "time") == 0) {
        int rounds = 3, first = 2;
        if (argc >= 5 && std::strcmp(argv[2], "-r") == 0) {
            rounds = std::atoi(argv[3]);
            first = 4;
        }
        // atoi returns 0 for text that is not a number, so such a count falls through to the usage
        // message.
        if (rounds > 0 && first < argc) return timeBoth(rounds, argc - first, argv + first);
    }
    if (argc >= 3 && std::strcmp(argv[1], "run") == 0) {
        int rounds = 1, first = 2;
        if (argc >= 5 && std::strcmp(argv[2], "-r") == 0) {
            rounds = std::atoi(argv[3]);
            first = 4;
        }
        if (rounds > 0 && first < argc) return runChosen(rounds, argc - first, argv + first);
    }
    std::fprintf(stderr,
                 "usage: xortree_bench dump OUT prefix.mci ... | check SETS ... | time [-r N] SETS ... | "
                 "run [-r N] SETS ...\n");
    return 2;
}
