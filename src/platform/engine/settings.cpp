/*
 * Looks up settings stored as text and converts them on each read. The typed readers go through
 * get, so a missing key quietly yields the fallback or an empty list, while a number or flag that
 * is present but malformed is also logged.
 */
#include "platform/engine/settings.h"

#include <charconv>
#include <cmath>

#include "platform/engine/log.h"

namespace tq {

std::optional<std::string> Settings::get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string Settings::text(std::string_view key, std::string fallback) const {
    auto v = get(key);
    return v ? *v : std::move(fallback);
}

double Settings::number(std::string_view key, double fallback, double min, double max,
                        Log& log) const {
    auto v = get(key);
    if (!v) return fallback;
    double d = 0;
    auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), d);
    // The whole text must be consumed: "1.5s" stops at the s and is refused. The finite test
    // catches nan, which would pass both range comparisons.
    if (ec != std::errc() || p != v->data() + v->size() || !std::isfinite(d) || d < min || d > max) {
        log.error("setting " + std::string(key) + "=\"" + *v + "\" is not a number in [" +
                  std::to_string(min) + ", " + std::to_string(max) + "]; keeping " +
                  std::to_string(fallback));
        return fallback;
    }
    return d;
}

bool Settings::flag(std::string_view key, bool fallback, Log& log) const {
    auto v = get(key);
    if (!v) return fallback;
    // Matching is exact and case-sensitive, so "True" ends in the error below.
    if (*v == "true" || *v == "1" || *v == "yes") return true;
    if (*v == "false" || *v == "0" || *v == "no") return false;
    log.error("setting " + std::string(key) + "=\"" + *v + "\" is not true or false; keeping " +
              (fallback ? "true" : "false"));
    return fallback;
}

std::vector<std::string> Settings::list(std::string_view key) const {
    std::vector<std::string> out;
    auto v = get(key);
    if (!v) return out;
    std::size_t start = 0;
    // Reaching size() is allowed, so "a," makes a last pass over an empty item, which is dropped;
    // start then becomes 3 and the loop ends.
    while (start <= v->size()) {
        std::size_t comma = v->find(',', start);
        if (comma == std::string::npos) comma = v->size();
        std::string item = v->substr(start, comma - start);
        const auto b = item.find_first_not_of(" \t");
        const auto e = item.find_last_not_of(" \t");
        if (b != std::string::npos) out.push_back(item.substr(b, e - b + 1));
        start = comma + 1;
    }
    return out;
}

}  // namespace tq
