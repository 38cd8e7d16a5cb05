/*
 * Builds the weapons of the table and hangs them on a player. armPlayer adds the vitals and the
 * rack, links them to each other, then calls makeWeapon once per table row. makeWeapon gets the
 * visible parts from a model file through addModel, or from plain boxes and cylinders through
 * buildModel when that returns false, then copies the profile into a WeaponState and adds a muzzle
 * flash to all but melee weapons. The table, the model names and the rack share one order, so a
 * row and its model name must move together.
 */
#include "platform/kit/arm_player.h"

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/kit/player_vitals.h"
#include "platform/kit/weapon_rack.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"

namespace tq::kit {

using K = WeaponState::Kind;

// name, kind, damage, pellets, interval, auto, mag, reserve, range, spread, reload, recoil, aimFov,
// silent, scoped
const std::array<WeaponProfile, 9> kWeaponTable{{
    {".45 pistol", K::Pistol, 22.f, 1, 0.25f, false, 12, 48, 60.f, 1.2f, 1.2f, 1.2f, 50.f, false,
     false},
    {"Hunting knife", K::Melee, 50.f, 1, 0.6f, false, 0, 0, 2.f, 0.f, 0.f, 0.f, 60.f, true, false},
    {"MP5 SMG", K::Smg, 16.f, 1, 0.08f, true, 30, 120, 70.f, 1.8f, 1.6f, 0.6f, 48.f, false, false},
    {"Pump shotgun", K::Shotgun, 14.f, 8, 0.9f, false, 8, 32, 35.f, 4.f, 2.4f, 3.f, 52.f, false,
     false},
    {"AK-47 rifle", K::Rifle, 30.f, 1, 0.11f, true, 30, 120, 120.f, 1.5f, 2.f, 1.1f, 42.f, false,
     false},
    {"M4 rifle", K::Rifle, 26.f, 1, 0.09f, true, 30, 120, 130.f, 1.2f, 1.8f, 0.9f, 40.f, false,
     false},
    {"Sniper rifle", K::Sniper, 110.f, 1, 1.4f, false, 5, 25, 400.f, 3.f, 2.6f, 4.f, 15.f, false,
     true},
    {"Hunting rifle", K::Rifle, 70.f, 1, 1.1f, false, 5, 30, 250.f, 1.f, 2.2f, 2.5f, 35.f, false,
     false},
    {"Double-barrel shotgun", K::Shotgun, 16.f, 9, 0.5f, false, 2, 30, 30.f, 5.f, 2.f, 3.5f, 55.f,
     false, false},
}};

namespace {

// In the list's order.
constexpr const char* kWeaponModels[9] = {
    "weapon_pistol", "weapon_knife",  "weapon_mp5",           "weapon_pump_shotgun",   "weapon_ak47",
    "weapon_m4",     "weapon_sniper", "weapon_hunting_rifle", "weapon_double_shotgun",
};

struct Part {
    std::shared_ptr<render::Mesh> mesh;
    Vec3 position;
    Quat rotation;
    Vec4 color;
};

// Each part becomes its own child object with its own lit material, which lets parts of one weapon
// differ in colour.
void addPart(Engine& engine, GameObject& parent, const char* name, const Part& p) {
    GameObject& o = engine.createObject(name, &parent.transform());
    o.transform().setLocalPosition(p.position);
    o.transform().setLocalRotation(p.rotation);
    o.addComponent<render::MeshRenderer>(p.mesh, render::Material::lit(p.color));
}

// A barrel along +z: a cylinder laid down.
std::shared_ptr<render::Mesh> barrel(float radius, float length) {
    auto m = std::make_shared<render::Mesh>();
    // The quarter turn is baked into the mesh, so callers place a barrel with no rotation of its
    // own. Without it the cylinder would not point along z like the boxes it joins.
    m->append(*render::meshes::cylinder(radius, length, 8),
              glm::mat4_cast(math::euler(90.f, 0.f, 0.f)));
    return m;
}

// Scales the blocks from one overall length per kind. A rifle at 0.8 gets a receiver 0.36 long, a
// barrel 0.48 long placed at z 0.4, and a stock 0.28 long placed at z -0.304. Melee weapons take
// no length: they get a blade and a handle and return early.
void buildModel(Engine& engine, GameObject& weapon, const WeaponProfile& profile) {
    const Vec4 steel{0.18f, 0.19f, 0.21f, 1.f};
    const Vec4 wood{0.42f, 0.26f, 0.13f, 1.f};
    const Quat none{1.f, 0.f, 0.f, 0.f};
    float length = 0.5f;
    switch (profile.kind) {
        case K::Melee:
            addPart(engine, weapon, "Blade",
                    {render::meshes::box({0.02f, 0.04f, 0.22f}),
                     {0.f, 0.f, 0.16f},
                     none,
                     {0.75f, 0.76f, 0.78f, 1.f}});
            addPart(engine, weapon, "Handle",
                    {render::meshes::box({0.03f, 0.035f, 0.11f}), {0.f, 0.f, 0.f}, none, wood});
            return;
        case K::Pistol:
            length = 0.18f;
            break;
        case K::Smg:
            length = 0.32f;
            break;
        case K::Shotgun:
            length = 0.7f;
            break;
        case K::Rifle:
            length = 0.8f;
            break;
        case K::Sniper:
            length = 1.f;
            break;
    }
    // Decides the colour of both grip and stock, so the two always match.
    const bool woodStock = profile.kind == K::Shotgun || profile.kind == K::Rifle;
    addPart(engine, weapon, "Receiver",
            {render::meshes::box({0.05f, 0.08f, length * 0.45f}), {0.f, 0.f, 0.f}, none, steel});
    addPart(engine, weapon, "Barrel",
            {barrel(profile.kind == K::Shotgun ? 0.02f : 0.012f, length * 0.6f),
             {0.f, 0.02f, length * 0.5f},
             none,
             steel});
    addPart(engine, weapon, "Grip",
            {render::meshes::box({0.04f, 0.1f, 0.04f}),
             {0.f, -0.08f, -0.02f},
             math::euler(-15.f, 0.f, 0.f),
             woodStock ? wood : steel});
    // Pistols are the one gun kind without a stock; the magazine below is limited to SMGs and
    // rifles, whatever magazine size the profile has.
    if (profile.kind != K::Pistol)
        addPart(engine, weapon, "Stock",
                {render::meshes::box({0.045f, 0.09f, length * 0.35f}),
                 {0.f, -0.02f, -length * 0.38f},
                 none,
                 woodStock ? wood : steel});
    if (profile.kind == K::Smg || profile.kind == K::Rifle)
        addPart(engine, weapon, "Magazine",
                {render::meshes::box({0.03f, 0.12f, 0.05f}),
                 {0.f, -0.09f, length * 0.12f},
                 none,
                 steel});
    if (profile.scoped)
        addPart(engine, weapon, "Scope",
                {barrel(0.022f, 0.3f), {0.f, 0.075f, 0.f}, none, {0.05f, 0.05f, 0.05f, 1.f}});
}

// The weapon's model, and the hands round a long gun; false (nothing made)
// when the file could not be used, so the block model stands in.
bool addModel(Engine& engine, GameObject& weapon, std::size_t position, const WeaponProfile& profile) {
    auto model = render::model(kWeaponModels[position], engine.log());
    // Tested before any object is created, so a failed load leaves the weapon empty and the caller
    // can add the blocks without doubling the model.
    if (model->standIn) return false;
    GameObject& o = engine.createObject("Model", &weapon.transform());
    for (const render::ModelPart& part : model->parts)
        o.addComponent<render::MeshRenderer>(part.mesh, part.material);
    const bool longGun = profile.kind != K::Pistol && profile.kind != K::Melee;
    if (longGun) {
        auto hands = render::model("hands", engine.log());
        if (!hands->standIn) {
            GameObject& h = engine.createObject("Hands", &weapon.transform());
            for (const render::ModelPart& part : hands->parts)
                h.addComponent<render::MeshRenderer>(part.mesh, part.material);
        }
    }
    return true;
}

}  // namespace

// A position past the end falls back to the first entry. The index is unsigned, so a negative
// number converted to it becomes huge and lands there too.
const char* weaponModelName(std::size_t position) {
    return position < std::size(kWeaponModels) ? kWeaponModels[position] : kWeaponModels[0];
}

// The profile is matched to the table by address, not by content: a copy of a row is treated as a
// custom weapon and gets blocks. Pass a reference to the table's own element to get the model
// file.
WeaponState& makeWeapon(Engine& engine, GameObject& holder, const WeaponProfile& profile) {
    GameObject& weapon = engine.createObject(profile.name, &holder.transform());
    weapon.transform().setLocalPosition({0.18f, -0.2f, 0.35f});
    // A profile of the list has its model; any other gets the block model.
    std::size_t position = 0;
    while (position < kWeaponTable.size() && &kWeaponTable[position] != &profile) ++position;
    // The range test must come first. For a custom profile position is 9, one past the last model
    // name, and the short circuit keeps addModel from indexing with it.
    if (position >= kWeaponTable.size() || !addModel(engine, weapon, position, profile))
        buildModel(engine, weapon, profile);

    auto& w = weapon.addComponent<WeaponState>();
    w.weaponName = profile.name;
    w.kind = profile.kind;
    w.damage = profile.damage;
    w.pellets = profile.pellets;
    w.fireInterval = profile.fireInterval;
    w.automatic = profile.automatic;
    w.magazineSize = profile.magazineSize;
    w.maxReserve = profile.maxReserve;
    w.range = profile.range;
    w.spread = profile.spread;
    // Aiming cuts the hip spread to a fifth: the AK's 1.5 degrees become 0.3, the sniper's 3
    // become 0.6.
    w.aimSpread = profile.spread * 0.2f;
    w.reloadTime = profile.reloadTime;
    w.recoilPitch = profile.recoilPitch;
    // Sideways kick is derived from the vertical one, so tuning recoilPitch changes both; 1.1
    // degrees up gives 0.33 sideways.
    w.recoilYaw = profile.recoilPitch * 0.3f;
    w.aimFov = profile.aimFov;
    w.isSilent = profile.isSilent;
    w.fpZoomInThirdPerson = profile.scoped;
    if (profile.kind == K::Melee) w.meleeSwingDelay = 0.35f;

    if (profile.kind != K::Melee) {
        // Muzzle flash: a small bright cone at the barrel's end, shown per shot.
        GameObject& flash = engine.createObject("MuzzleFlash", &weapon.transform());
        // These lengths repeat the ones in buildModel and have to change with them, or the flash
        // leaves the barrel's end. Sniper takes the final branch, since melee never gets here. A
        // rifle's flash sits at 0.8 x 0.85 = 0.68 along z.
        const float length = profile.kind == K::Pistol    ? 0.18f
                             : profile.kind == K::Smg     ? 0.32f
                             : profile.kind == K::Shotgun ? 0.7f
                             : profile.kind == K::Rifle   ? 0.8f
                                                          : 1.f;
        flash.transform().setLocalPosition({0.f, 0.02f, length * 0.85f});
        flash.transform().setLocalRotation(math::euler(90.f, 0.f, 0.f));
        flash.addComponent<render::MeshRenderer>(render::meshes::cone(0.04f, 0.12f, 6),
                                                 render::Material::unlit({1.f, 0.85f, 0.4f, 1.f}));
        // Starts switched off, so no flash shows before the first shot; the weapon state keeps the
        // pointer through which it can be shown.
        flash.setActive(false);
        w.muzzleFlashObj = &flash;
    }
    return w;
}

// Both returned pointers refer to components that live on the player and the holder; the result
// owns neither and is only a shortcut for the caller.
ArmedPlayer armPlayer(Engine& engine, GameObject& player, GameObject& weaponHolder,
                      float hitPoints) {
    ArmedPlayer out;
    auto& vitals = player.addComponent<PlayerVitals>();
    // Current and maximum hit points start equal, so the player begins at full health whatever
    // value is passed.
    vitals.hitPoints = hitPoints;
    vitals.maxHitPoints = hitPoints;
    vitals.weaponObj = &weaponHolder;

    auto& rack = weaponHolder.addComponent<WeaponRack>();
    rack.playerObj = &player;
    rack.vitals = &vitals;
    // Appending in table order makes a rack index equal to a table position, which is what a
    // stored weapon number relies on.
    for (const WeaponProfile& profile : kWeaponTable)
        rack.weapons.emplace_back(&makeWeapon(engine, weaponHolder, profile));
    vitals.weaponRack = &rack;
    out.vitals = &vitals;
    out.rack = &rack;
    return out;
}

}  // namespace tq::kit
