#ifndef VEXIL_TESTS_APPLY_APPLYTESTNETS_H
#define VEXIL_TESTS_APPLY_APPLYTESTNETS_H

#include <string>

// The call element: inputs, outputs, dummies and two instances of r- and a-.
const std::string CallElementText = R"(# call element
.model call
.inputs r1 r2 a
.outputs r a1 a2
.dummy c1 c2
.graph
idle r1+ r2+
r1+ c1
r2+ c2
c1 m1 req
c2 m2 req
req r+
r+ a+
a+ done
done a1+ a2+
m1 a1+
m2 a2+
a1+ r1-
r1- r-/1
r-/1 a-/1
a-/1 a1-
a1- idle
a2+ r2-
r2- r-/2
r-/2 a-/2
a-/2 a2-
a2- idle
.marking { idle }
.end
)";

// A request r answered by a: in between, x or y goes up and down, chosen by
// the level of the input d, which toggles freely for ever. Making a- wait for
// x- starves it once y was chosen: r cannot come back, while d still toggles.
const std::string ChooserText = R"(.inputs d r
.outputs a x y
.graph
lo d+ x+
d+ hi
hi d- y+
d- lo
x+ lo xd
y+ hi yd
xd x-
yd y-
r+ q
q x+ y+
x- done
y- done
done a+
a+ r-
r- a-
a- r+
.marking { lo <a-,r+> }
.end
)";

#endif
