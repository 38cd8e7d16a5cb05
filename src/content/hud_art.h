#pragma once
// Pictures the HUD draws with, made in code: one small atlas holds a soft
// disc and a ring (every round control is those two, tinted, so all of them
// draw in one batch), and the scope's round view with its reticle.

#include <memory>

#include "platform/engine/image.h"
#include "platform/ui/draw_builder.h"

namespace tq::content::hud_art {

std::shared_ptr<const Image> atlas();
inline constexpr ui::UvRect kDiscUv{0.f, 0.f, 0.5f, 1.f};
inline constexpr ui::UvRect kRingUv{0.5f, 0.f, 1.f, 1.f};

// Black all round a clear circle that fills the square, a thin dark rim,
// crosshair lines with thicker outer posts and a centre dot.
std::shared_ptr<const Image> scope();

// An arrow pointing up the picture (a shaft and a broad head), white with a
// dark rim so it reads over sky and snow alike; tinted and turned by the HUD.
std::shared_ptr<const Image> arrow();

}  // namespace tq::content::hud_art
