#pragma once
// The persistent key-value store: text keys mapping to a 32-bit signed
// integer or a text, and the reminders scheduled for later runs. Reads and
// writes are immediate on the main thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tq {

// A reminder waiting to be shown, as the notification backend hands it over.
struct StoredReminder {
    // Times the clock's time points hold without overflow: 1970 to 2200.
    static constexpr std::int64_t kEarliest = 0;
    static constexpr std::int64_t kLatest = 7'258'118'400;

    std::int32_t id = 0;        // 1 .. INT32_MAX
    std::int64_t fireTime = 0;  // seconds since 1970 (UTC), kEarliest .. kLatest
    std::string channel, title, text;

    bool operator==(const StoredReminder&) const = default;
};

class ProgressStore {
  public:
    virtual ~ProgressStore() = default;
    // The stored integer, or `fallback` when absent or stored as text.
    virtual std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const = 0;
    virtual void setInt(std::string_view key, std::int32_t value) = 0;
    // The stored text, or `fallback` when absent or stored as an integer.
    virtual std::string getString(std::string_view key, std::string_view fallback = {}) const = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual bool hasKey(std::string_view key) const = 0;
    // Makes every write permanent (already the case for the SQLite store).
    virtual void flush() = 0;
    // False while some write has not reached the disk yet.
    virtual bool allWritten() const { return true; }
    // Once a frame: writes that failed earlier are tried again here (at most
    // so often), never by waiting in a write.
    virtual void update() {}

    // Every pending reminder; setReminders() replaces them all.
    virtual const std::vector<StoredReminder>& reminders() const = 0;
    virtual void setReminders(std::vector<StoredReminder> reminders) = 0;
};

// Values held in memory only: tests, and the fallback before a file opens.
class MemoryStore : public ProgressStore {
  public:
    using Value = std::variant<std::int32_t, std::string>;

    std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const override;
    void setInt(std::string_view key, std::int32_t value) override;
    std::string getString(std::string_view key, std::string_view fallback = {}) const override;
    void setString(std::string_view key, std::string_view value) override;
    bool hasKey(std::string_view key) const override;
    void flush() override { ++flushes_; }
    const std::vector<StoredReminder>& reminders() const override { return reminders_; }
    void setReminders(std::vector<StoredReminder> reminders) override {
        reminders_ = std::move(reminders);
    }

    int flushCount() const { return flushes_; }
    const std::map<std::string, Value, std::less<>>& values() const { return values_; }

  protected:
    std::map<std::string, Value, std::less<>> values_;
    std::vector<StoredReminder> reminders_;
    int flushes_ = 0;
};

}  // namespace tq
