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

// How a stage of a run shows on the progress line:
// "NAME: DONE[/TOTAL] STEPS[, FOUND FINDINGS], SECONDS s", with a rate
// ", RATE STEPS/s, SECONDS s left" once a step of the stage is done, then, when tasks
// are shown and some are running, "; TASK: COUNT TASKCOUNTS in SECONDS s" for
// the one running longest and ", K more running". The stage's owner names it;
// the line only counts.
struct ProgressStage {
    const char* name;        // "searches"
    const char* steps;       // what a step is, "transitions"
    bool hasTotal;           // DONE/TOTAL rather than DONE alone
    const char* findings;    // "reductions"; null when the stage finds nothing
    const char* taskCounts;  // what a running task counts, "models"; null when tasks are not shown
    bool rate = false;       // steps a second since the stage began, and the time left at that rate
};

// The progress line of a run on a terminal: the stage, its steps done and the
// time since the line was made, and the task running longest. Drawn when a
// stage begins and redrawn a few times a second by a thread of its own; the
// counters may be moved from any thread.
class ProgressLine {
public:
    ProgressLine();
    ~ProgressLine();  // stop()
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    // A new line when stderr is a terminal, else null: elsewhere the error
    // stream stays as it is.
    static ProgressLine* onTerminal();

    // stage outlives the line; findings: the count the stage starts from.
    void startStage(const ProgressStage& stage, uint32_t steps, uint32_t findings);
    // One step done, with what it found.
    void stepDone(uint32_t findings);
    // The steps done so far, for a stage without a total.
    void setDone(uint32_t steps) { done = steps; }
    // A task begins, has counted some more, ends. id tells apart the tasks
    // running at the same time; name is how the line shows it.
    void taskBegins(uint32_t id, const std::string& name);
    void taskCount(uint32_t id, uint64_t count);
    void taskEnds(uint32_t id);
    // Ends the redrawing and takes the line away.
    void stop();
    // Takes the line away and stops its thread, for a fork; drawn again, and
    // its thread started again, by resume.
    void pause();
    void resume();

    std::string text() const;

private:
    const std::chrono::steady_clock::time_point start;
    std::atomic<std::chrono::steady_clock::time_point> stageStart;
    std::atomic<const ProgressStage*> stage{nullptr};
    std::atomic<uint32_t> done{0}, total{0}, found{0};
    struct Running {
        uint32_t id;
        std::string name;
        std::chrono::steady_clock::time_point since;
        uint64_t count;
    };
    mutable std::mutex taskLock;  // guards running
    std::vector<Running> running;   // in the order they began
    std::mutex lock;  // guards stopping, for the ticker's waits
    std::condition_variable wake;
    bool stopping = false;
    bool stopped = false;  // by stop(): no resume
    std::thread ticker;

    void draw() const;
    void tick();
    void halt();  // stops the ticker
};

#endif
