#ifndef VEXIL_ENCODE_PREFIXSATCHECKER_H
#define VEXIL_ENCODE_PREFIXSATCHECKER_H

#include <string>

#include "model/Prefix.h"
#include "sat/CnfInstance.h"
#include "util/BitSet.h"

typedef GrowableArray<Event*> CheckerEventList;

// One variable per event, made on first use, and per condition the cached
// literals "produced by the configuration" and "in its final marking".
class ConfigurationVariables {
public:
    std::string name;
    CnfInstance* instance;  // not owned
    uint32_t eventCount;
    uint32_t conditionCount;
    int eventGroup = -1;
    LiteralList producedCache;  // by condition index; LiteralUninitialized until made
    LiteralList markedCache;

    ConfigurationVariables(const char* tableName, CnfInstance& owner, uint32_t events, uint32_t conditions);
    Literal eventLiteral(const Event* e);
};

// Whether a check reads the prefix's cut-off events as cut-offs (they never
// belong to a configuration) or as ordinary events.
enum class CutOffs { Honour, Ignore };

// Base of the SAT checks over a prefix: the events whose variables are true
// form a configuration (causally closed and conflict-free). With honoured
// cut-offs, cut-off events never belong to a configuration.
class PrefixSatChecker {
public:
    PrefixSatChecker(const Prefix& prefix, unsigned solverNumber, CutOffs cutOffs);
    virtual ~PrefixSatChecker();
    PrefixSatChecker(const PrefixSatChecker&) = delete;
    PrefixSatChecker& operator=(const PrefixSatChecker&) = delete;

    void encodeConfiguration(ClauseGroup g);
    // Producers of e's preset that are not cut-offs, sorted, each once.
    void presetProducers(const Event* e, CheckerEventList& result);
    // Consumers of e's preset that are not cut-offs, sorted, each once.
    void presetConsumers(const Event* e, CheckerEventList& result);
    void encodeCausalClosure(ClauseGroup g);
    Literal producedLiteral(const Condition* c, ClauseGroup g);
    Literal markedLiteral(const Condition* c, ClauseGroup g);
    // The whole encoding of the check; a derived check adds its own.
    virtual void build(ClauseGroup g);

    Literal eventLiteral(const Event* e) { return variables.eventLiteral(e); }
    // Conditions whose at-most-one constraint another condition's implies.
    void redundantConflictConditions(BitSet& redundant);
    CnfInstance& cnf() { return *instance; }
    // Whether e is left out of every configuration.
    bool isCutOff(const Event* e) const { return honourCutOffs && e->isCutOff(); }

protected:
    const Prefix& prefix;
    const bool honourCutOffs;
    CnfInstance* instance;  // owned
    ConfigurationVariables variables;
};

#endif
