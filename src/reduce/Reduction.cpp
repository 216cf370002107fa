#include "reduce/Reduction.h"

#include "report/Format.h"

std::string toText(const Reduction& reduction) {
    std::string text;
    if (reduction.set.count == 1) {
        text = reduction.set[0]->name();
    } else {
        text = "{";
        for (uint32_t i = 0; i < reduction.set.count; i++) {
            if (i) text += ',';
            text += reduction.set[i]->name();
        }
        text += '}';
    }
    if (reduction.n == 0) {
        text += " --> ";
        text += reduction.t->name();
    } else {
        appendFormatted(text, " -%u-> %s", reduction.n, reduction.t->name());
    }
    return text;
}
