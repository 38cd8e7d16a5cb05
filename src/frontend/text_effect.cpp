/*
 * Types a UI text out character by character. ChangeText stores the story, empties the display and
 * schedules Start_PlayText, which starts the typing sequence and keeps its id in typing_ so that a
 * later change can stop it.
 */
#include "frontend/text_effect.h"

#include "platform/engine/game_object.h"
#include "platform/ui/text.h"

namespace tq {

// Needs i inside the string. A lead byte of 0xE2 asks for 3 bytes; if the string ends early or a
// following byte is not a continuation, the result is 1, so the caller still moves forward.
std::size_t utf8Length(const std::string& s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    if (lead >= 0xF0 && lead <= 0xF4) n = 4;
    else if (lead >= 0xE0) n = lead < 0xF0 ? 3 : 1;
    else if (lead >= 0xC2) n = 2;
    if (i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

TextEffect::TextEffect() {
    expose("Start_PlayText", [this] { Start_PlayText(); });
    expose("CallNow", [this] { CallNow(); });
}

void TextEffect::onCreate() { txt_ = gameObject().getComponent<ui::Text>(); }

void TextEffect::onEnable() {
    if (PlayOnAwake && txt_) ChangeText(txt_->text, Delay);
}

void TextEffect::ChangeText(const std::string& text, float delay) {
    if (typing_) stopSequence(typing_);
    typing_ = 0;
    // Copied before the display is cleared, because `text` may be the display's own string, as in
    // onEnable and CallNow.
    story_ = text;
    if (txt_) txt_->text.clear();
    invoke("Start_PlayText", delay);
}

void TextEffect::CallNow() {
    if (txt_) ChangeText(txt_->text, Delay);
}

void TextEffect::Start_PlayText() {
    // A delayed start may come after its object was hidden; it then waits for
    // the next enable.
    if (!gameObject().activeInHierarchy()) return;
    // Two changes within one delay leave two starts; the later one wins.
    if (typing_) stopSequence(typing_);
    typing_ = startSequence(PlayText());
}

Sequence TextEffect::PlayText() {
    // A private copy, so the loop does not depend on story_ while it is suspended.
    const std::string story = story_;
    for (std::size_t i = 0; i < story.size();) {
        const std::size_t n = utf8Length(story, i);
        if (txt_) txt_->text.append(story, i, n);
        if (Click) Click->play();
        i += n;
        co_await wait(kPace);
    }
}

}  // namespace tq
