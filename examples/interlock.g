# Two outputs in an interlock: b falls only after a has risen, a falls only
# after b has fallen; the input t toggles on its own beside them. Its 12 states
# share 4 signal codes that enable different outputs. Each of the 4 reductions
# vexil lists leaves 2 of them in conflict, but two applied together leave none
# and keep 8 of the 10 concurrent pairs: vexil-apply interlock.g --goal conflicts
.model interlock
.inputs t
.outputs a b
.graph
p0 a+
a+ p1
a+ q0
p1 a-
q1 a-
a- p0
p2 b+
b+ p3
p3 b-
q0 b-
b- p2
b- q1
p4 t+
t+ p5
p5 t-
t- p4
.marking { p1 p3 q0 p4 }
.end
