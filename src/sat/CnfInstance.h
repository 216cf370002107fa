#ifndef VEXIL_SAT_CNFINSTANCE_H
#define VEXIL_SAT_CNFINSTANCE_H

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "sat/Literal.h"
#include "sat/SolverFactory.h"
#include "sat/TernaryVector.h"
#include "util/GrowableArray.h"

// A back-end clause group id.
typedef int ClauseGroup;

// Told the number of models found so far, after each model of an enumeration.
typedef std::function<void(uint64_t models)> ModelProgress;

// A named, fixed-size block of formula variables; solver variables are made lazily.
struct VariableGroup {
    std::string name;
    uint32_t size;
    GrowableArray<int> variables;  // `size` entries; 0 = no solver variable yet
    GrowableArray<uint8_t> gates;  // `size` entries; 1 = a gate output, never branched on

    VariableGroup(const char* groupName, uint32_t groupSize);
};

// The positions of the standing clause groups (groupId).
enum : uint32_t {
    FormulaSlot = 0,   // the encoding, kept for the instance's life
    BlockingSlot = 1,  // the blocking clauses of enumerateMaximal
    QuestionSlot = 2,  // unit clauses of one question, renewed before the next
    StandingSlots = 4,
};

// Formula builder over a SatSolver back-end: named variable groups, constant
// folding, gates, four standing clause groups and enumeration of maximal models.
class CnfInstance {
public:
    static constexpr uint32_t PoolGroupSize = 4096;
    static constexpr uint32_t PairwiseAtMostOneLimit = 11;

    explicit CnfInstance(unsigned solverNumber);
    ~CnfInstance();
    CnfInstance(const CnfInstance&) = delete;
    CnfInstance& operator=(const CnfInstance&) = delete;

    void reset();
    // The id held in standing position k (0..3).
    ClauseGroup groupId(uint32_t k) const {
        assert(k < StandingSlots);
        return clauseGroups[k];
    }

    uint32_t addVariableGroup(const char* name, uint32_t size);
    uint32_t addNumberedGroup(const char* prefix, uint32_t size);
    // A positive literal of an auxiliary variable never handed out before.
    Literal freshVariable();
    // A fresh variable that clauses define as a function of other variables, so
    // that propagation gives it a value once they have one: the engine never
    // branches on it.
    Literal gateVariable();

    void addClause(const LiteralList& list, ClauseGroup g);
    void addUnit(Literal a, ClauseGroup g);
    void addBinary(Literal a, Literal b, ClauseGroup g);
    void addImplication(Literal a, Literal b, ClauseGroup g);
    void addEmptyClause(ClauseGroup g);
    void addEquivalence(Literal a, Literal b, ClauseGroup g);
    // No normalisation: the list must hold distinct, non-constant literals.
    void addRawClause(const LiteralList& list, ClauseGroup g);

    // Gates: the defining clauses go to g.
    Literal andOf(const LiteralList& list, ClauseGroup g);
    Literal orOf(const LiteralList& list, ClauseGroup g);
    Literal and2(Literal a, Literal b, ClauseGroup g);
    Literal xorOf(const LiteralList& list, ClauseGroup g);
    Literal xor2(Literal a, Literal b, ClauseGroup g);
    void atMostOne(const LiteralList& list, ClauseGroup g);

    bool solve();
    // After a satisfiable solve: 1 true, 0 false, -1 unassigned, -2 no solver variable.
    int valueOf(Literal a);
    // Removes every clause of g; its position gets a fresh id (read it with groupId).
    void renewGroup(ClauseGroup g);
    // Maximal models over L, one vector of |L| positions each; blocking clauses
    // stay in g. The caller owns the list and its vectors. progress, when set,
    // runs after every model found, covered ones included.
    TernaryVectorList* enumerateMaximal(const LiteralList& L, ClauseGroup g,
                                        const ModelProgress& progress = ModelProgress());

    uint32_t numVariableGroups() const { return variableGroups.count; }
    const VariableGroup& variableGroup(uint32_t k) const { return *variableGroups[k]; }
    SatSolver& solver() { return *backEnd; }

private:
    GrowableArray<VariableGroup*> variableGroups;  // owned
    GrowableArray<int> clauseGroups;               // the four standing ids
    uint32_t numberedGroupCounter = 0;
    int poolGroup = -1;
    uint32_t poolNext = 0;
    SatSolver* backEnd;  // owned
    GrowableArray<int> rawLiterals;  // scratch of addRawClause
    LiteralList normalised;          // scratch of addClause
    LiteralList shortClause;         // scratch of addUnit and addBinary

    void allocateStandingGroups();
    void destroyVariableGroups();
    int solverVariable(Literal a) const;
};

#endif
