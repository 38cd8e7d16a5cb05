#pragma once
// Settings of the platform backends (advert delays, the probe address, the
// desktop's installed apps), given on the command line as `--set KEY=VALUE`
// and read by the backends when they are installed. A value that does not
// parse logs an error naming the key and the backend keeps its default.
// Main thread only.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

class Log;

class Settings {
  public:
    void set(std::string key, std::string value) { values_[std::move(key)] = std::move(value); }
    bool has(std::string_view key) const { return values_.find(std::string(key)) != values_.end(); }
    std::optional<std::string> get(std::string_view key) const;

    std::string text(std::string_view key, std::string fallback) const;
    // Finite numbers within [min, max]; otherwise the fallback, with an error.
    double number(std::string_view key, double fallback, double min, double max, Log& log) const;
    // "true"/"false", "1"/"0", "yes"/"no".
    bool flag(std::string_view key, bool fallback, Log& log) const;
    // Comma-separated, blanks around entries trimmed, empty entries dropped.
    std::vector<std::string> list(std::string_view key) const;

    const std::map<std::string, std::string, std::less<>>& all() const { return values_; }

  private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace tq
