# Controller with choice: the environment asks for a read (rd) or a write (wr); the controller
# answers a read with the data strobe ds and a write with the latch enable le, and
# acknowledges either on the shared output ack.
.model read_write
.inputs rd wr
.outputs ds le ack
.graph
idle rd+ wr+
rd+ ds+
ds+ ack+/1
ack+/1 rd-
rd- ds-
ds- ack-/1
ack-/1 idle
wr+ le+
le+ ack+/2
ack+/2 wr-
wr- le-
le- ack-/2
ack-/2 idle
.marking { idle }
.end
