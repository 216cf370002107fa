#ifndef VEXIL_MODEL_LABELS_H
#define VEXIL_MODEL_LABELS_H

#include "model/Prefix.h"

// Reads every transition name of the prefix's net as an STG label
// ("O.ack+", "i.req-/2", "d.t1"), builds the sorted signal list, links each
// transition to its signal and sign, and derives initial values and dead
// signals. Reports label warnings and errors.
void interpretLabels(Prefix& prefix);

// The one table of signal types in labels: the letter that starts a
// transition label of each type ("O.ack+" for an output), and the type's name
// for messages.
char signalTypeLetter(SignalType type);
const char* signalTypeName(SignalType type);
// The type whose letter this is; false for a letter outside the table.
bool signalTypeOfLetter(char letter, SignalType& type);
// The label starts with the type's letter and a dot ("i.req+" for an input).
bool labelHasType(const std::string& label, SignalType type);
// The label without its type prefix ("O.") and instance suffix ("/2"): labels
// with the same bare label are those a mistyped name may have meant.
std::string bareLabel(const std::string& label);

// The signal order: type, then name length, then bytes as unsigned values.
int compareSignals(const Signal* a, const Signal* b);

#endif
