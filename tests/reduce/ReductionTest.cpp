#include <gtest/gtest.h>

#include "reduce/Reduction.h"

namespace {

TEST(Reduction, TextForm) {
    Transition a, b, c, slash;
    a.label = "i.a+";
    b.label = "O.b-";
    c.label = "O.c+";
    slash.label = "i.req-/2";
    struct Case {
        std::vector<Transition*> set;
        uint32_t n;
        const char* text;
    };
    const Case cases[] = {
        {{&a, &b}, 0, "{i.a+,O.b-} --> O.c+"},
        {{&a}, 1, "i.a+ -1-> O.c+"},
        {{}, 0, "{} --> O.c+"},
        {{&slash, &a, &b}, 1, "{i.req-/2,i.a+,O.b-} -1-> O.c+"},
    };
    for (const Case& k : cases) {
        Reduction r;
        r.t = &c;
        r.n = k.n;
        for (Transition* t : k.set) r.set.append(t);
        EXPECT_EQ(toText(r), k.text);
    }
}

}  // namespace
