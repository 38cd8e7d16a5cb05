#pragma once
// Type-writer text: reveals the UI text on its own object one character
// (UTF-8 code point) at a time, 0.125 game seconds apart, with a click.

#include <string>

#include "platform/audio/audio_source.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace tq {
namespace ui {
class Text;
}

class TextEffect : public Component {
  public:
    static constexpr double kPace = 0.125;  // game seconds a character

    bool PlayOnAwake = true;  // type the text out each time it is enabled
    float Delay = 0.f;        // game seconds before the first character [Limit: >= 0]
    Ref<audio::AudioSource> Click;  // played at each character; may be empty

    TextEffect();
    // Types `text` after `delay` game seconds, stopping a type-out under way.
    void ChangeText(const std::string& text, float delay);
    // Types again what the text shows now.
    void CallNow();
    void Start_PlayText();

    const std::string& story() const { return story_; }
    bool typing() const { return typing_ != 0 && sequenceRunning(typing_); }

  protected:
    void onCreate() override;
    void onEnable() override;

  private:
    Sequence PlayText();

    Ref<ui::Text> txt_;
    std::string story_;
    SequenceId typing_ = 0;
};

// Byte length of the UTF-8 sequence starting at s[i] (1 for a stray byte), so
// a character is never split.
std::size_t utf8Length(const std::string& s, std::size_t i);

}  // namespace tq
