# Writes a random STG in the .g format:
#   awk -v seed=N [-v kind=blocks|wild] [-v size=K] -f random-stg.awk
#
# blocks: 1 to 3 components, each a cycle through a marked place built from
#   nested blocks (a handshake x+ ... x- around an inner block, a sequence, a
#   free choice, a fork and join inside a handshake, a dummy); the two branches
#   of a choice may use one signal, which gives instance suffixes. Every signal
#   edge alternates, so the net is safe and consistent; a few pairs of places
#   make two transitions of different components alternate, which may add
#   deadlocks.
#   size (default 1) adds K-1 components and levels of nesting.
# wild: places and transitions with random arcs, labels and marking; neither
#   safe nor consistent as a rule.
# The same seed gives the same net with the same awk.
BEGIN {
    srand(seed)
    if (kind == "") kind = rand() < 0.8 ? "blocks" : "wild"
    if (size < 1) size = 1
    places = 0; transitions = 0; signals = 0; dummies = 0
    if (kind == "wild") wild(); else blocks()
    write()
}

function pick(n) { return int(rand() * n) }
function place() { places++; return "p" places }
function newSignal(   s, r) {
    s = "s" (++signals); r = rand()
    type[s] = r < 0.3 ? "inputs" : r < 0.85 ? "outputs" : "internal"
    return s
}
# A transition of signal s (edge e) or, with e "", a dummy; consumes the places
# listed in pre and produces those in post (space separated).
function transition(s, e, pre, post,   name, n, i, a) {
    if (e == "") { name = "d" (++dummies); isDummy[name] = 1 }
    else { uses[s e]++; name = s e (uses[s e] > 1 ? "/" uses[s e] : "") }
    transitions++; tname[transitions] = name; tcomp[transitions] = component
    n = split(pre, a, " "); for (i = 1; i <= n; i++) arc[++arcs] = a[i] " " name
    n = split(post, a, " "); for (i = 1; i <= n; i++) arc[++arcs] = name " " a[i]
    return transitions
}
function handshake(s, from, to, depth,   a, b, a2, b2, r) {
    r = rand()
    if (depth <= 0 || r < 0.35) {
        a = place(); transition(s, "+", from, a); transition(s, "-", a, to)
    } else if (r < 0.7) {
        a = place(); b = place(); transition(s, "+", from, a); block(a, b, depth - 1); transition(s, "-", b, to)
    } else {
        a = place(); b = place(); a2 = place(); b2 = place()
        transition(s, "+", from, a " " b)
        block(a, a2, depth - 1); block(b, b2, depth - 1)
        transition(s, "-", a2 " " b2, to)
    }
}
function block(from, to, depth,   r, m, s) {
    r = rand()
    if (depth <= 0 || r < 0.2) handshake(newSignal(), from, to, depth - 1)
    else if (r < 0.55) { m = place(); block(from, m, depth - 1); block(m, to, depth - 1) }
    else if (r < 0.7) { block(from, to, depth - 1); block(from, to, depth - 1) }
    else if (r < 0.85) { s = newSignal(); handshake(s, from, to, depth - 1); handshake(s, from, to, depth - 1) }
    else if (r < 0.92) { m = place(); transition("", "", from, m); block(m, to, depth - 1) }
    else handshake(newSignal(), from, to, depth)
}
function blocks(   k, c, start, a, b, p, q) {
    c = pick(3) + (rand() < 0.5) + size
    for (component = 1; component <= c; component++) {
        start = place(); marked[start] = 1
        block(start, start, 1 + pick(3) + size)
    }
    for (k = pick(4); k > 0 && c > 1; k--) {
        a = 1 + pick(transitions); b = 1 + pick(transitions)
        if (tcomp[a] == tcomp[b]) continue
        # A cycle a -> p -> b -> q -> a with one token: a and b alternate, and p, q stay safe.
        p = place(); arc[++arcs] = tname[a] " " p; arc[++arcs] = p " " tname[b]
        q = place(); arc[++arcs] = tname[b] " " q; arc[++arcs] = q " " tname[a]
        marked[rand() < 0.5 ? p : q] = 1
    }
}
function wild(   np, nt, t, i, k, s, name) {
    np = 3 + pick(5); nt = 3 + pick(6)
    for (i = 1; i <= np; i++) { place(); if (rand() < 0.3) marked["p" i] = 1 }
    marked["p1"] = 1
    for (i = 1; i <= 3; i++) newSignal()
    for (t = 1; t <= nt; t++) {
        if (rand() < 0.15) { name = "d" (++dummies); isDummy[name] = 1 }
        else { s = "s" (1 + pick(3)); e = rand() < 0.5 ? "+" : "-"; uses[s e]++; name = s e (uses[s e] > 1 ? "/" uses[s e] : "") }
        for (k = 1 + pick(2); k > 0; k--) arc[++arcs] = "p" (1 + pick(np)) " " name
        for (k = 1 + pick(2); k > 0; k--) arc[++arcs] = name " p" (1 + pick(np))
    }
}
# A place with one producer and one consumer is written as an arc between
# them (an implicit place, <a,b> in the marking) about half the time.
function write(   d, i, k, n, line, list, seen, kept, a, used, p, prod, cons, producer, consumer, pair, name) {
    print ".model random" seed
    for (d = 1; d <= 3; d++) {
        list = d == 1 ? "inputs" : d == 2 ? "outputs" : "internal"; line = ""
        for (i = 1; i <= signals; i++) if (type["s" i] == list) line = line " s" i
        if (line != "") print "." list line
    }
    line = ""
    for (i = 1; i <= dummies; i++) line = line " d" i
    if (line != "") print ".dummy" line
    print ".graph"
    for (i = 1; i <= arcs; i++) {
        if (arc[i] in seen) continue
        seen[arc[i]] = 1; kept[++n] = arc[i]
        split(arc[i], a, " ")
        if (a[1] ~ /^p[0-9]+$/) { cons[a[1]]++; consumer[a[1]] = a[2]; used[a[1]] = 1 }
        else { prod[a[2]]++; producer[a[2]] = a[1]; used[a[2]] = 1 }
    }
    for (i = 1; i <= places; i++) {
        p = "p" i; name[p] = p
        if (prod[p] != 1 || cons[p] != 1 || producer[p] == consumer[p] || rand() < 0.5) continue
        if ((producer[p] " " consumer[p]) in pair) continue
        pair[producer[p] " " consumer[p]] = 1
        name[p] = "<" producer[p] "," consumer[p] ">"
    }
    for (k = 1; k <= n; k++) {
        split(kept[k], a, " ")
        if (a[2] ~ /^p[0-9]+$/ && name[a[2]] != a[2]) print a[1], consumer[a[2]]
        else if (!(a[1] ~ /^p[0-9]+$/ && name[a[1]] != a[1])) print kept[k]
    }
    line = ""
    for (i = 1; i <= places; i++) if (marked["p" i] && used["p" i]) line = line " " name["p" i]
    print ".marking {" line " }"
    print ".end"
}
