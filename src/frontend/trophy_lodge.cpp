/*
 * Shows stored hunting records and stars, and loads the scenes behind the lodge's door and its
 * Back action. refresh reads the store afresh for the species rows, the levels and survival, and
 * passes star counts to light; only the level counts are kept, in shown_.
 */
#include "frontend/trophy_lodge.h"

#include "platform/engine/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/keys.h"
#include "progress/trophy_records.h"

namespace tq {

namespace {
const Vec4 kLit(0.98f, 0.76f, 0.22f, 1.f);
const Vec4 kUnlit(1.f, 1.f, 1.f, 0.14f);
}  // namespace

// Lights from the left: a count of 2 lights entries 0 and 1 and dims entry 2. Unset images are
// skipped.
void TrophyLodge::light(Stars& stars, int count) {
    for (int i = 0; i < 3; ++i)
        if (ui::Image* star = stars[static_cast<std::size_t>(i)])
            star->color = i < count ? kLit : kUnlit;
}

void TrophyLodge::onCreate() {
    expose("Back", [this] { engine().loadScene(scenes::kMenu); });
    refresh();
}

void TrophyLodge::refresh() {
    for (Row& r : rows) {
        const progress::SpeciesRecord rec = progress::readSpeciesRecord(store(), r.species, log());
        if (ui::Text* t = r.count) t->text = std::to_string(rec.count);
        if (ui::Text* t = r.longest)
            t->text = rec.longestClean > 0 ? std::to_string(rec.longestClean) + " m" : "-";
        if (ui::Text* t = r.zone) {
            const char* z = progress::trophyZoneName(rec.bestZone);
            // An empty zone name shows as a dash.
            t->text = *z ? z : "-";
        }
    }
    // Sized to levelStars first, so the indexed writes below stay in range.
    shown_.assign(levelStars.size(), 0);
    for (std::size_t i = 0; i < levelStars.size(); ++i) {
        // Keys count levels from 1, so entry 0 reads level 1.
        const std::string key = progress::levelStarsKey(static_cast<int>(i) + 1);
        shown_[i] = progress::starCount(progress::readStars(store(), key, log()));
        light(levelStars[i], shown_[i]);
    }
    light(survivalStars,
          progress::starCount(progress::readStars(store(), progress::kSurvivalStarsKey, log())));
}

void LodgeDoor::onCreate() {
    expose("OpenLodge", [this] { engine().loadScene(kLodgeScene); });
}

}  // namespace tq
