// libFuzzer target: the stored daily-reward date reader takes any bytes.
// A text it accepts must write back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frontend/date_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto t = tq::frontend::parseDateText(text)) {
        const std::string again = tq::frontend::formatDateText(*t);
        // Leading zeros are read but never written; compare field by field.
        auto back = tq::frontend::parseDateText(again);
        if (!back || back->tm_year != t->tm_year || back->tm_mon != t->tm_mon ||
            back->tm_mday != t->tm_mday || back->tm_hour != t->tm_hour ||
            back->tm_min != t->tm_min || back->tm_sec != t->tm_sec)
            std::abort();
    }
    (void)tq::frontend::readDateText(text);
    return 0;
}
