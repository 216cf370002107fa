#ifndef VEXIL_REPORT_PROGRESSLINE_H
#define VEXIL_REPORT_PROGRESSLINE_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The progress line of a run on a terminal: the stage, its steps done (of
// total, with the reductions so far, for the searches and the filter; the
// events so far while unfolding) and the time since the line was made; during
// the searches also the one running longest, with its models so far. Drawn
// when a stage begins and redrawn a few times a second by a thread of its
// own; the counters may be moved from any thread.
class ProgressLine {
public:
    ProgressLine();
    ~ProgressLine();  // stop()
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    // A new line when stderr is a terminal, else null: elsewhere the error
    // stream stays as it is.
    static ProgressLine* onTerminal();

    enum Stage { None, Unfolding, Searches, Filter };
    // reductions: the count the stage starts from.
    void startStage(Stage stage, uint32_t steps, uint32_t reductions);
    // One step done; reductions: found by a search, or 1 for a record the filter keeps.
    void stepDone(uint32_t reductions);
    // The steps done so far, for a stage without a total.
    void setDone(uint32_t steps) { done = steps; }
    // A search begins, has found some models, ends. id tells apart the
    // searches running at the same time; name is how the line shows it.
    void searchBegins(uint32_t id, const std::string& name);
    void searchModels(uint32_t id, uint64_t models);
    void searchEnds(uint32_t id);
    uint32_t reductions() const { return found.load(); }
    // Ends the redrawing and takes the line away.
    void stop();

    std::string text() const;

private:
    const std::chrono::steady_clock::time_point start;
    std::atomic<int> stage{None};
    std::atomic<uint32_t> done{0}, total{0}, found{0};
    struct Running {
        uint32_t id;
        std::string name;
        std::chrono::steady_clock::time_point since;
        uint64_t models;
    };
    mutable std::mutex searchLock;  // guards running
    std::vector<Running> running;   // in the order they began
    std::mutex lock;  // guards stopping, for the ticker's waits
    std::condition_variable wake;
    bool stopping = false;
    std::thread ticker;

    void draw() const;
    void tick();
};

#endif
