# A sequencer: request r calls x, then y, and acknowledges on a; y starts
# while x resets, and x resets again while a answers.
.model sequencer
.inputs r xa ya
.outputs a x y
.graph
r+ x+
x+ xa+
xa+ x- y+
x- xa-
y+ ya+
ya+ y-
y- ya-
xa- a+
ya- a+
a+ r-
r- a-
a- r+
.marking { <a-,r+> }
.end
