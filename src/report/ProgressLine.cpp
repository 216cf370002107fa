#include "report/ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "report/ErrorStream.h"
#include "report/Format.h"

ProgressLine::ProgressLine() : start(std::chrono::steady_clock::now()) { ticker = std::thread([this] { tick(); }); }

ProgressLine::~ProgressLine() { stop(); }

ProgressLine* ProgressLine::onTerminal() { return isatty(STDERR_FILENO) ? new ProgressLine() : nullptr; }

void ProgressLine::startStage(Stage now, uint32_t steps, uint32_t reductions) {
    done = 0;
    total = steps;
    found = reductions;
    stage = now;
    draw();
}

void ProgressLine::stepDone(uint32_t reductions) {
    found += reductions;
    done++;
}

void ProgressLine::stop() {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (stopping) return;
        stopping = true;
    }
    wake.notify_all();
    ticker.join();
    clearProgress();
}

std::string ProgressLine::text() const {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string line;
    if (stage == Unfolding)
        assignFormatted(line, "unfolding: %u events, %.1f s", done.load(), seconds);
    else if (stage == Searches)
        assignFormatted(line, "searches: %u/%u transitions, %u reductions, %.1f s", done.load(), total.load(),
                        found.load(), seconds);
    else if (stage == Filter)
        assignFormatted(line, "deadlock filter: %u/%u reductions checked, %u valid, %.1f s", done.load(),
                        total.load(), found.load(), seconds);
    return line;
}

// Cut to the terminal's width, so that the line never wraps.
void ProgressLine::draw() const {
    if (stage == None) return;
    std::string line = text();
    winsize size;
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
        if (!stopping) draw();
    }
}
