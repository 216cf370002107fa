# Semi-decoupled pipeline stage: a left handshake (lr in, la out) and a right one (rr out, ra in).
# The stage passes a request on, acknowledges the left side while the right side answers,
# and returns to zero once both sides have.
.model pipeline_stage
.inputs lr ra
.outputs la rr
.graph
lr+ rr+
rr+ la+ ra+
la+ lr-
ra+ rr-
lr- rr- la-
rr- ra- la-
ra- rr+
la- lr+
.marking { <la-,lr+> <ra-,rr+> }
.end
