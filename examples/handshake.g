# Four-phase handshake: the environment requests (req), the circuit acknowledges (ack).
.model handshake
.inputs req
.outputs ack
.graph
req+ ack+
ack+ req-
req- ack-
ack- req+
.marking { <ack-,req+> }
.end
