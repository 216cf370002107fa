/*
 * Counting calls change atomics, or the task list under taskLock, while a ticker thread turns them
 * into text about five times a second and hands it to showProgress. Nothing is drawn until
 * startStage has set a stage. pause and stop both join the ticker before clearing the line; resume
 * starts a new ticker after a pause, but does nothing after stop.
 */
#include "report/ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "report/ErrorStream.h"
#include "report/Format.h"

ProgressLine::ProgressLine() : start(std::chrono::steady_clock::now()), stageStart(start) {
    ticker = std::thread([this] { tick(); });
}

ProgressLine::~ProgressLine() { stop(); }

ProgressLine* ProgressLine::onTerminal() { return isatty(STDERR_FILENO) ? new ProgressLine() : nullptr; }

void ProgressLine::startStage(const ProgressStage& now, uint32_t steps, uint32_t findings) {
    done = 0;
    total = steps;
    found = findings;
    stageStart = std::chrono::steady_clock::now();
    // Stored after the counters, so a redraw that sees the new stage also sees its counts.
    stage = &now;
    draw();
}

void ProgressLine::stepDone(uint32_t findings) {
    found += findings;
    done++;
}

void ProgressLine::taskBegins(uint32_t id, const std::string& name) {
    // A name is shown as it stands, but a control byte would move the cursor.
    std::string shown = name;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    std::lock_guard<std::mutex> guard(taskLock);
    running.push_back(Running{id, shown, std::chrono::steady_clock::now(), 0});
}

void ProgressLine::taskCount(uint32_t id, uint64_t count) {
    std::lock_guard<std::mutex> guard(taskLock);
    for (Running& r : running)
        if (r.id == id) r.count = count;
}

void ProgressLine::taskEnds(uint32_t id) {
    std::lock_guard<std::mutex> guard(taskLock);
    for (size_t i = 0; i < running.size(); i++)
        if (running[i].id == id) {
            // Erasing in place keeps the order of beginning, which text relies on to find the
            // longest running task at the front.
            running.erase(running.begin() + i);
            break;
        }
}

void ProgressLine::halt() {
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    // Joined with lock released, because the ticker must take it again to leave its wait.
    if (ticker.joinable()) ticker.join();
    std::lock_guard<std::mutex> guard(lock);
    // Reset so that a ticker started by resume does not end at once.
    stopping = false;
}

void ProgressLine::stop() {
    if (stopped) return;
    stopped = true;
    halt();
    clearProgress();
}

void ProgressLine::pause() {
    if (stopped) return;
    halt();
    clearProgress();
}

void ProgressLine::resume() {
    // A joinable ticker means the line is not paused; assigning over a running thread would
    // terminate the process.
    if (stopped || ticker.joinable()) return;
    draw();
    ticker = std::thread([this] { tick(); });
}

std::string ProgressLine::text() const {
    const ProgressStage* now = stage;
    std::string line;
    if (!now) return line;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    assignFormatted(line, "%s: %u", now->name, done.load());
    if (now->hasTotal) appendFormatted(line, "/%u", total.load());
    appendFormatted(line, " %s", now->steps);
    if (now->findings) appendFormatted(line, ", %u %s", found.load(), now->findings);
    appendFormatted(line, ", %.1f s", seconds);
    const uint32_t steps = done, all = total;
    double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - stageStart.load()).count();
    if (now->rate && steps > 0 && spent > 0) {
        // With 40 of 100 steps done in 8 s, the rate is 5 and 60 / 5 = 12 s are left. Steps past
        // the total give 0, where the unsigned subtraction would wrap.
        double rate = steps / spent, left = (all > steps ? all - steps : 0) / rate;
        appendFormatted(line, ", %.*f %s/s, ", rate < 10 ? 2 : rate < 100 ? 1 : 0, rate, now->steps);
        if (left < 100) appendFormatted(line, "%.0f s left", left);
        else if (left < 6000) appendFormatted(line, "%.0f min left", left / 60);
        else appendFormatted(line, "%.1f h left", left / 3600);
    }
    if (!now->taskCounts) return line;
    std::lock_guard<std::mutex> guard(taskLock);
    if (!running.empty()) {
        // The first begun is the one running longest.
        const Running& r = running.front();
        double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - r.since).count();
        appendFormatted(line, "; %s: %llu %s in %.1f s", r.name.c_str(), static_cast<unsigned long long>(r.count),
                        now->taskCounts, since);
        if (running.size() > 1) appendFormatted(line, ", %zu more running", running.size() - 1);
    }
    return line;
}

// Cut to the terminal's width, so that the line never wraps.
void ProgressLine::draw() const {
    if (!stage) return;
    std::string line = text();
    winsize size;
    // At 80 columns, a line of 80 bytes or more is cut to 79. A failed query or a width of 0 or 1
    // leaves it whole.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && line.size() >= size.ws_col)
        line.resize(size.ws_col - 1);
    showProgress(line);
}

void ProgressLine::tick() {
    // A fatal exit meanwhile must not run static destructors under this thread.
    WorkerThreadScope running;
    std::unique_lock<std::mutex> guard(lock);
    while (!stopping) {
        wake.wait_for(guard, std::chrono::milliseconds(200));
        // Tested again, as halt may have ended the wait; drawing under lock makes halt wait for a
        // draw in progress.
        if (!stopping) draw();
    }
}
