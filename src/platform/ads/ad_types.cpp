/*
 * Puts error values and the consent and video completion enums into words for messages; an error
 * keeps its code beside its text, as in "code 3: No fill."
 */
#include "platform/ads/banner_network.h"
#include "platform/ads/consent.h"
#include "platform/ads/video_network.h"

namespace tq::ads {

std::string AdError::toString() const {
    return "code " + std::to_string(code) + ": " + message;
}

std::string FormError::toString() const {
    return "code " + std::to_string(code) + ": " + message;
}

const char* toString(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::Unknown: return "unknown";
        case ConsentStatus::NotRequired: return "not required";
        case ConsentStatus::Required: return "required";
        case ConsentStatus::Obtained: return "obtained";
    }
    // Reached only by a value outside the enumerators, such as a cast integer, so the caller still
    // gets a printable string.
    return "?";
}

const char* toString(ShowCompletionState state) {
    switch (state) {
        case ShowCompletionState::Skipped: return "skipped";
        case ShowCompletionState::Completed: return "completed";
        case ShowCompletionState::Indeterminate: return "indeterminate";
    }
    return "?";
}

}  // namespace tq::ads
