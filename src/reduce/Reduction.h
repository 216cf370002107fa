#ifndef VEXIL_REDUCE_REDUCTION_H
#define VEXIL_REDUCE_REDUCTION_H

#include <string>

#include "model/Net.h"
#include "util/GrowableArray.h"

// The concurrency reductions that delay one transition: in each, the delayed
// transition waits for an occurrence of one transition of a set, through an
// implied place with the record's initial tokens. A set is a sorted run of
// transition indices (net positions) in one flat array shared by the list, so
// a record costs its members and two small fields, with no allocation of its
// own.
class ReductionList {
public:
    explicit ReductionList(const Transition* delayed) : delayed(delayed) { starts.append(0); }

    const Transition* const delayed;  // not owned

    uint32_t count() const { return tokenCounts.count; }
    uint32_t tokens(uint32_t k) const { return tokenCounts[k]; }
    uint32_t size(uint32_t k) const { return starts[k + 1] - starts[k]; }
    const uint32_t* begin(uint32_t k) const { return members.data + starts[k]; }
    const uint32_t* end(uint32_t k) const { return members.data + starts[k + 1]; }

    // set: ascending transition indices; tokens 0 or 1.
    void add(const uint32_t* set, uint32_t size, uint32_t tokens);
    // Orders the records by the size of their set, then by their members.
    void sort();
    // Keeps, in their order, the records whose flag in kept (count() entries) is set.
    void keepOnly(const GrowableArray<uint8_t>& kept);
    // Gives back the room the arrays have beyond their contents.
    void shrinkToFit();

private:
    GrowableArray<uint32_t> members;
    GrowableArray<uint32_t> starts;  // count() + 1 entries into members
    GrowableArray<uint8_t> tokenCounts;
};

// The records of a run: one list per searched transition, in net order; owns its lists.
typedef GrowableArray<ReductionList*> ReductionLists;

uint64_t recordCount(const ReductionLists& lists);

// Record i of a against record j of b, -1, 0 or 1: by delayed transition, then
// by the size of the set, then member by member.
int reductionOrder(const ReductionList& a, uint32_t i, const ReductionList& b, uint32_t j);

// "{a,b} --> t", "a -1-> t", "{} --> t": the printed line of record k, without
// line end; net names the transitions of the set.
std::string toText(const Net& net, const ReductionList& list, uint32_t k);
// The same, appended to text.
void appendText(std::string& text, const Net& net, const ReductionList& list, uint32_t k);

#endif
