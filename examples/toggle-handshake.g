# The four-phase handshake of handshake.g, written with toggles: each of req~ and
# ack~ fires as a rise and then as a fall, as the value of its signal says.
.model toggle-handshake
.inputs req
.outputs ack
.initial state !req !ack
.graph
req~ ack~
ack~ req~
.marking { <ack~,req~> }
.end
