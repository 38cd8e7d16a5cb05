#pragma once
// The engine's log: information and error lines, fanned out to sinks.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void write(const LogLine& line) = 0;
};

// Keeps every line; tests and automation read it back.
class CaptureSink : public LogSink {
  public:
    void write(const LogLine& line) override;
    std::vector<LogLine> lines() const;
    bool contains(std::string_view text) const;
    std::size_t count(std::string_view text) const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

// Writes "info: ..." / "error: ..." to stderr.
class StderrSink : public LogSink {
  public:
    void write(const LogLine& line) override;
};

// Thread-safe: advert SDK threads may log.
class Log {
  public:
    void info(std::string_view text) { write(LogLevel::Info, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }
    void write(LogLevel level, std::string_view text);
    // Logs `text` only the first time `onceKey` is seen.
    void errorOnce(std::string_view onceKey, std::string_view text);
    void infoOnce(std::string_view onceKey, std::string_view text);

    void addSink(std::shared_ptr<LogSink> sink);
    void removeSink(const std::shared_ptr<LogSink>& sink);

  private:
    bool firstTime(std::string_view onceKey);
    std::mutex mutex_;
    std::vector<std::shared_ptr<LogSink>> sinks_;
    std::vector<std::string> onceKeys_;
};

}  // namespace tq
