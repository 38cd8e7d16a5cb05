/*
 * Passes each log line to every registered sink and remembers the keys of messages meant to appear
 * once. Log guards its lists with one mutex, and CaptureSink guards its stored lines with its own.
 */
#include "platform/engine/log.h"

#include <algorithm>
#include <cstdio>

namespace tq {

void CaptureSink::write(const LogLine& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
}

std::vector<LogLine> CaptureSink::lines() const {
    // The copy is made under the lock, so the caller can walk it while other threads keep logging.
    std::lock_guard lock(mutex_);
    return lines_;
}

bool CaptureSink::contains(std::string_view text) const { return count(text) > 0; }

std::size_t CaptureSink::count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(lines_.begin(), lines_.end(),
                      [&](const LogLine& l) { return l.text.find(text) != std::string::npos; }));
}

void CaptureSink::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void StderrSink::write(const LogLine& line) {
    std::fprintf(stderr, "%s: %s\n", line.level == LogLevel::Error ? "error" : "info",
                 line.text.c_str());
}

void Log::write(LogLevel level, std::string_view text) {
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
        std::lock_guard lock(mutex_);
        // Sinks run on a copy with the lock released, so a sink may itself log or remove a sink
        // without deadlocking. The shared pointers keep a sink alive if it is removed meanwhile.
        sinks = sinks_;
    }
    LogLine line{level, std::string(text)};
    for (auto& s : sinks) s->write(line);
}

bool Log::firstTime(std::string_view onceKey) {
    std::lock_guard lock(mutex_);
    // Search and insert share one lock, so of two threads with the same key just one gets true.
    // errorOnce and infoOnce share these keys.
    if (std::find(onceKeys_.begin(), onceKeys_.end(), onceKey) != onceKeys_.end()) return false;
    onceKeys_.emplace_back(onceKey);
    return true;
}

void Log::errorOnce(std::string_view onceKey, std::string_view text) {
    if (firstTime(onceKey)) error(text);
}

void Log::infoOnce(std::string_view onceKey, std::string_view text) {
    if (firstTime(onceKey)) info(text);
}

void Log::addSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

void Log::removeSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(mutex_);
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

}  // namespace tq
