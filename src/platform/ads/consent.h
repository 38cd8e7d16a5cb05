#pragma once
// The user-consent SDK: consent information, a consent form, reset. Each
// asynchronous step reports an error or none on a thread of the SDK's choosing.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tq::ads {

struct FormError {
    int code = 0;
    std::string message;
    std::string toString() const;  // "code 2: ..." as the SDK prints it
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
};

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
const char* toString(ConsentStatus status);

using FormDone = std::function<void(std::optional<FormError> error)>;

class ConsentForm {
  public:
    virtual ~ConsentForm() = default;
    // Shows the form; `onClosed` runs once the user has closed it.
    virtual void show(FormDone onClosed) = 0;
};

using FormLoaded =
    std::function<void(std::shared_ptr<ConsentForm> form, std::optional<FormError> error)>;

class ConsentSdk {
  public:
    virtual ~ConsentSdk() = default;
    virtual void requestConsentInfoUpdate(const ConsentRequestParameters& params,
                                          FormDone onUpdated) = 0;
    virtual void loadAndShowConsentFormIfRequired(FormDone onDone) = 0;
    virtual void loadConsentForm(FormLoaded onLoaded) = 0;
    // Synchronous reads of the information held now.
    virtual bool isConsentFormAvailable() const = 0;
    virtual ConsentStatus consentStatus() const = 0;
    // Forgets the consent information held.
    virtual void reset() = 0;
};

}  // namespace tq::ads
