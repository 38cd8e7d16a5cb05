// Every weapon of the list is drawn from its model file, the long guns with
// the hands round them; none falls back to the block model.
#include "combat/combat_fixture.h"

#include <string>

#include "platform/kit/arm_player.h"
#include "platform/render/mesh_renderer.h"

namespace tq::test {
namespace {

using WeaponModels = CombatTest;

TEST_F(WeaponModels, EachWeaponWearsItsModelAndLongGunsTheHands) {
    kit::ArmedPlayer arms = player(mainCamera());
    ASSERT_EQ(arms.rack->weapons.size(), kit::kWeaponTable.size());
    for (std::size_t i = 0; i < arms.rack->weapons.size(); ++i) {
        WeaponState* w = arms.rack->weapons[i];
        ASSERT_NE(w, nullptr);
        SCOPED_TRACE(w->weaponName);
        GameObject* model = nullptr;
        GameObject* hands = nullptr;
        for (Transform* c : w->transform().children()) {
            if (c->gameObject().name() == "Model") model = &c->gameObject();
            if (c->gameObject().name() == "Hands") hands = &c->gameObject();
        }
        ASSERT_NE(model, nullptr) << kit::weaponModelName(i) << " did not load";
        EXPECT_NE(model->getComponent<render::MeshRenderer>(), nullptr);
        const bool longGun = w->kind != WeaponState::Kind::Pistol && w->kind != WeaponState::Kind::Melee;
        EXPECT_EQ(hands != nullptr, longGun);
    }
    EXPECT_FALSE(logLines->contains("model \"")) << "no model file was refused";
}

}  // namespace
}  // namespace tq::test
