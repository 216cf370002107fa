// Writes the seed corpora of the fuzz targets into a directory:
//   fuzz_seeds DIR   ->  DIR/prefix/*.mci  (the reader and the whole run)
//                        DIR/g/*.g          (the .g reader of vexil-unfold)
// The seeds are the shipped examples and small prefixes of the kinds the
// tests build: cut-offs of every kind, concurrency, conflict, dummies, every
// label message, a non-empty skipped section, names at the edges.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/PrefixWriter.h"

namespace {

// A prefix under construction; places and transitions are named by number.
struct Seed {
    std::string name;
    PrefixDescription d;

    Seed(std::string n, std::initializer_list<const char*> places, std::initializer_list<const char*> transitions)
        : name(std::move(n)) {
        for (const char* p : places) d.places.push_back(p);
        for (const char* t : transitions) d.transitions.push_back(t);
    }
    uint32_t event(uint32_t transition) {
        d.eventLabels.push_back(transition);
        return static_cast<uint32_t>(d.eventLabels.size());
    }
    void condition(uint32_t place, uint32_t producer, std::initializer_list<uint32_t> consumers) {
        PrefixDescription::ConditionRecord c;
        c.place = place;
        c.producer = producer;
        c.consumers = consumers;
        d.conditions.push_back(c);
    }
    void cutOff(uint32_t event, uint32_t correspondent) { d.cutOffs.emplace_back(event, correspondent); }
};

// p1 -> a+ -> p2 -> a- -> p1, p1 marked; the second event is a cut-off.
Seed toggle(const std::string& name, const char* up, const char* down, uint32_t correspondent) {
    Seed s(name, {"p1", "p2"}, {up, down});
    uint32_t e1 = s.event(1), e2 = s.event(2);
    s.condition(1, 0, {e1});
    s.condition(2, e1, {e2});
    s.condition(1, e2, {});
    s.cutOff(e2, correspondent);
    return s;
}

// Two toggles side by side: every event of one is concurrent with the other's.
Seed parallelToggles() {
    Seed s("parallel", {"a0", "a1", "b0", "b1"}, {"i.a+", "i.a-", "O.b+", "O.b-"});
    uint32_t a1 = s.event(1), a2 = s.event(2), b1 = s.event(3), b2 = s.event(4);
    s.condition(1, 0, {a1});
    s.condition(2, a1, {a2});
    s.condition(1, a2, {});
    s.condition(3, 0, {b1});
    s.condition(4, b1, {b2});
    s.condition(3, b2, {});
    s.cutOff(a2, 0);
    s.cutOff(b2, 0);
    return s;
}

// A four-phase handshake req/ack with an output that waits for both edges.
Seed handshake() {
    Seed s("handshake", {"r0", "r1", "a0", "a1", "x0", "x1"},
           {"i.req+", "O.ack+", "i.req-", "O.ack-", "O.x+", "O.x-"});
    uint32_t r1 = s.event(1), x1 = s.event(5), a1 = s.event(2), r2 = s.event(3), x2 = s.event(6),
             a2 = s.event(4);
    s.condition(1, 0, {r1});
    s.condition(5, 0, {x1});
    s.condition(3, 0, {a1});
    s.condition(2, r1, {a1});
    s.condition(6, x1, {a1});
    s.condition(4, a1, {r2, x2});
    s.condition(1, r2, {a2});
    s.condition(5, x2, {a2});
    s.condition(3, a2, {});
    s.cutOff(a2, 0);
    return s;
}

// A choice between two inputs, joined again by two events of one output.
Seed choice() {
    Seed s("choice", {"p", "qa", "qb", "r"}, {"i.a+", "i.b+", "O.c+", "d.back"});
    uint32_t a = s.event(1), b = s.event(2), ca = s.event(3), cb = s.event(3), back = s.event(4);
    s.condition(1, 0, {a, b});
    s.condition(2, a, {ca});
    s.condition(3, b, {cb});
    s.condition(4, ca, {back});
    s.condition(4, cb, {});
    s.condition(1, back, {});
    s.cutOff(cb, ca);
    s.cutOff(back, 0xFFFFFFFFu);
    return s;
}

// A sequence of dummies between two signal edges.
Seed dummies() {
    Seed s("dummies", {"p", "q", "r", "u"}, {"O.z+", "d.t1", "d.t2", "i.y+"});
    uint32_t z = s.event(1), t1 = s.event(2), t2 = s.event(3), y = s.event(4);
    s.condition(1, 0, {z});
    s.condition(2, z, {t1});
    s.condition(3, t1, {t2});
    s.condition(4, t2, {y});
    s.condition(1, y, {});
    s.cutOff(y, 0);
    return s;
}

// One transition per label: every event starts from its own initial condition.
Seed labels(const std::string& name, std::initializer_list<const char*> transitions) {
    Seed s(name, {"p"}, {});
    uint32_t t = 0;
    for (const char* n : transitions) {
        s.d.transitions.push_back(n);
        uint32_t e = s.event(++t);
        s.condition(1, 0, {e});
    }
    return s;
}

// The words 5 6 0 7 0 put in front of the 0 that ends the skipped section.
std::vector<unsigned char> withSkippedSection(const PrefixDescription& d) {
    std::vector<unsigned char> bytes = encodePrefixFile(d);
    size_t words = 2 + d.eventLabels.size() + 2 * d.cutOffs.size() + 1;
    for (const auto& c : d.conditions) words += 3 + c.consumers.size();
    std::vector<unsigned char> extra;
    for (uint32_t w : {5u, 6u, 0u, 7u, 0u})
        for (int shift = 0; shift < 32; shift += 8) extra.push_back(static_cast<unsigned char>(w >> shift));
    bytes.insert(bytes.begin() + static_cast<long>(4 * words), extra.begin(), extra.end());
    return bytes;
}

bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Copies every file of dir with the extension into target; returns how many.
int copyExamples(const std::string& dir, const std::string& extension, const std::string& target) {
    int copied = 0;
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name.size() <= extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension))
            continue;
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (writeBytes(target + "/example-" + name, bytes)) copied++;
    }
    closedir(d);
    return copied;
}

// Small STGs in the .g format: explicit and implicit places, choice,
// concurrency, dummies, instance suffixes, comments and a multi-line marking.
const char* const GSeeds[][2] = {
    {"handshake", ".model handshake\n.inputs req\n.outputs ack\n.graph\nreq+ ack+\nack+ req-\nreq- ack-\n"
                  "ack- req+\n.marking {<ack-,req+>}\n.end\n"},
    {"choice", "# a choice between two inputs\n.inputs a b\n.outputs c\n.graph\np0 a+ b+\na+ c+/1\nb+ c+/2\n"
               "c+/1 p1\nc+/2 p1\np1 a-/1 b-/1\na-/1 c-/1\nb-/1 c-/2\nc-/1 p0\nc-/2 p0\n.marking { p0 }\n.end\n"},
    {"parallel", ".inputs x\n.outputs y z\n.internal w\n.graph\nx+ y+ z+\ny+ w+\nz+ w+\nw+ x-\nx- y- z-\n"
                 "y- w-\nz- w-\nw- x+\n.marking {\n<w-,x+>\n}\n.end\n"},
    {"dummies", ".inputs i\n.outputs o\n.dummy t u\n.graph\np i+\ni+ t\nt o+\no+ u\nu i-\ni- o-\no- p\n"
                ".marking {p}\n.end\n"},
    {"irregular", ".model odd\n.inputs a\n.outputs b\n.dummy d\n.capacity p\n.frob x\n.graph\np a+\na+ b\n"
                  "b d+\nd+ p\n.marking {p}\n.end\n"},
    {"errors", ".inputs a\n.outputs a\nq r\n.graph\np q\nz+ p\n<a+,b> a+\n.marking {p p <x,y>\n"},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    std::string prefixDir = std::string(argv[1]) + "/prefix", gDir = std::string(argv[1]) + "/g";
    mkdir(argv[1], 0777);
    mkdir(prefixDir.c_str(), 0777);
    mkdir(gDir.c_str(), 0777);

    std::vector<Seed> seeds = {
        toggle("toggle", "i.a+", "i.a-", 0),
        toggle("toggle-none", "O.a+", "O.a-", 0xFFFFFFFFu),
        toggle("toggle-event", "I.a+/1", "I.a-/2", 1),
        parallelToggles(),
        handshake(),
        choice(),
        dummies(),
        labels("labels-warnings", {"x.y+", "a+", "d.t+", "O.ok+", "i.in-/3"}),
        labels("labels-errors", {"i.", "O.a/1", "i.b+", "O.b-", "d"}),
        labels("labels-order", {"O.b+", "O.aa+", "O.a-", "I.c+", "i.z+", "d.q"}),
    };
    Seed empty("empty", {"p", "q"}, {"O.a+", "i.b-"});
    seeds.push_back(empty);
    Seed dead = toggle("dead-signal", "O.a+", "O.a-", 0);
    dead.d.transitions.push_back("O.never+");
    seeds.push_back(dead);
    Seed twice = toggle("cutoff-twice", "i.a+", "i.a-", 0);
    twice.cutOff(2, 1);
    twice.cutOff(2, 0xFFFFFFFFu);
    seeds.push_back(twice);
    Seed longName = toggle("long-name", "O.a_very_long_signal_name_that_goes_on_and_on+", "O.a_very_long_signal_name_that_goes_on_and_on-", 0);
    seeds.push_back(longName);

    int written = 0;
    for (const Seed& s : seeds)
        if (writeBytes(prefixDir + "/" + s.name + ".mci", encodePrefixFile(s.d))) written++;
    std::vector<unsigned char> skipped = withSkippedSection(seeds[0].d);
    written += writeBytes(prefixDir + "/skipped-section.mci", skipped);
    std::vector<unsigned char> odd = encodePrefixFile(seeds[3].d);
    odd.push_back('x');  // trailing bytes are ignored
    written += writeBytes(prefixDir + "/trailing.mci", odd);
    written += copyExamples(std::string(VEXIL_SOURCE_DIR) + "/examples", ".mci", prefixDir);
    std::printf("%d prefix seeds in %s\n", written, prefixDir.c_str());

    written = 0;
    for (const auto& g : GSeeds) {
        std::string text = g[1];
        written += writeBytes(gDir + "/" + g[0] + ".g", std::vector<unsigned char>(text.begin(), text.end()));
    }
    written += copyExamples(std::string(VEXIL_SOURCE_DIR) + "/examples", ".g", gDir);
    std::printf("%d .g seeds in %s\n", written, gDir.c_str());
    return 0;
}
