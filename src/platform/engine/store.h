#pragma once
// The persistent key-value store: text keys mapping to a 32-bit signed
// integer or a text. Reads and writes are immediate on the main thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tq {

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

    int flushCount() const { return flushes_; }
    const std::map<std::string, Value, std::less<>>& values() const { return values_; }

  protected:
    std::map<std::string, Value, std::less<>> values_;
    int flushes_ = 0;
};

}  // namespace tq
