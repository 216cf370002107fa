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

void ProgressLine::searchBegins(uint32_t id, const std::string& name) {
    // A name is shown as it stands, but a control byte would move the cursor.
    std::string shown = name;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    std::lock_guard<std::mutex> guard(searchLock);
    running.push_back(Running{id, shown, std::chrono::steady_clock::now(), 0});
}

void ProgressLine::searchModels(uint32_t id, uint64_t models) {
    std::lock_guard<std::mutex> guard(searchLock);
    for (Running& r : running)
        if (r.id == id) r.models = models;
}

void ProgressLine::searchEnds(uint32_t id) {
    std::lock_guard<std::mutex> guard(searchLock);
    for (size_t i = 0; i < running.size(); i++)
        if (running[i].id == id) {
            running.erase(running.begin() + i);
            break;
        }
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
    else if (stage == Searches) {
        assignFormatted(line, "searches: %u/%u transitions, %u reductions, %.1f s", done.load(), total.load(),
                        found.load(), seconds);
        std::lock_guard<std::mutex> guard(searchLock);
        if (!running.empty()) {
            // The first begun is the one running longest.
            const Running& r = running.front();
            double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - r.since).count();
            appendFormatted(line, "; %s: %llu models in %.1f s", r.name.c_str(),
                            static_cast<unsigned long long>(r.models), since);
            if (running.size() > 1) appendFormatted(line, ", %zu more running", running.size() - 1);
        }
    }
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
