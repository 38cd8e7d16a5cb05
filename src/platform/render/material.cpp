/*
 * Interns property names as small process-wide ids and stores each material's values as an ordered
 * list of id and value pairs. Callers using a string go through the name table first, then join
 * the id-based path, where a lookup scans the list. Writes may add names and properties, while
 * reads add neither and fall back to a default when the property is missing or holds another type.
 * The order of the list matters: the comparison that ignores colour walks two lists in step, and
 * the matching hash mixes entries in that order.
 */
#include "platform/render/material.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace tq::render {

// --- property ids ---------------------------------------------------------------

namespace {

// Names live as long as the process; ids index them.
struct PropertyNames {
    // Guards both containers below; an id is only valid if the two grow together.
    std::mutex mutex;
    // The transparent comparator lets find() take a string_view without building a std::string.
    std::map<std::string, std::uint32_t, std::less<>> ids;
    std::deque<std::string> names;  // stable addresses for name()
};

// A function-local static is built on first use, so ids can be made even while other files'
// globals are still being initialised.
PropertyNames& propertyNames() {
    static PropertyNames n;
    return n;
}

}  // namespace

// Finds or registers the name under one lock, so two threads asking for the same new name get the
// same id.
PropertyId::PropertyId(std::string_view name) {
    PropertyNames& n = propertyNames();
    std::lock_guard lock(n.mutex);
    auto it = n.ids.find(name);
    if (it == n.ids.end()) {
        // The new id is the count of names before the append below: the first name gets 0, the
        // second 1. Swapping the two steps would leave each id one past its name.
        it = n.ids.emplace(std::string(name), static_cast<std::uint32_t>(n.names.size())).first;
        n.names.emplace_back(name);
    }
    value_ = it->second;
}

// Looks a name up without registering it, so queries for names nobody has set don't grow the
// table.
std::optional<PropertyId> PropertyId::known(std::string_view name) {
    PropertyNames& n = propertyNames();
    std::lock_guard lock(n.mutex);
    auto it = n.ids.find(name);
    if (it == n.ids.end()) return std::nullopt;
    return PropertyId(it->second);
}

// The reference outlives the lock. That works because appending to a deque doesn't move its
// existing elements, and names are never removed.
const std::string& PropertyId::name() const {
    PropertyNames& n = propertyNames();
    std::lock_guard lock(n.mutex);
    return n.names[value_];
}

namespace props {
// Each accessor interns its text on the first call and then returns the stored id, skipping the
// lock and map search.
#define TQ_PROPERTY(fn, text)        \
    const PropertyId& fn() {         \
        static const PropertyId id{text}; \
        return id;                   \
    }
TQ_PROPERTY(color, "_Color")
TQ_PROPERTY(mainTex, "_MainTex")
TQ_PROPERTY(emission, "_Emission")
TQ_PROPERTY(reflectionTex, "_ReflectionTex")
TQ_PROPERTY(reflectionStrength, "_ReflectionStrength")
TQ_PROPERTY(skyColor, "_SkyColor")
TQ_PROPERTY(horizonColor, "_HorizonColor")
TQ_PROPERTY(groundColor, "_GroundColor")
TQ_PROPERTY(exponent, "_Exponent")
TQ_PROPERTY(sunSize, "_SunSize")
TQ_PROPERTY(fresnel, "_Fresnel")
TQ_PROPERTY(rippleStrength, "_RippleStrength")
TQ_PROPERTY(rippleScale, "_RippleScale")
TQ_PROPERTY(rippleSpeed, "_RippleSpeed")
#undef TQ_PROPERTY
}  // namespace props

// --- materials ------------------------------------------------------------------

Material::Material(Shader shader, std::string materialName)
    : name(std::move(materialName)), shader_(shader) {
    // The defaults also fix the order of the list: later sets of these properties replace values
    // in place, so materials of one shader start out aligned for alikeButColor().
    switch (shader) {
        case Shader::Lit:
            set(props::color(), Vec4(1.f));
            set(props::mainTex(), Texture{});
            set(props::emission(), Vec4(0.f, 0.f, 0.f, 1.f));
            break;
        case Shader::Unlit:
            set(props::color(), Vec4(1.f));
            set(props::mainTex(), Texture{});
            break;
        case Shader::Reflective:
            set(props::color(), Vec4(1.f));
            set(props::mainTex(), Texture{});
            set(props::reflectionTex(), Texture{});
            set(props::reflectionStrength(), 0.6f);
            break;
        // There is no main texture here, so asking for one yields the empty texture.
        case Shader::Water:
            set(props::color(), Vec4(0.10f, 0.20f, 0.22f, 1.f));
            set(props::reflectionTex(), Texture{});
            set(props::reflectionStrength(), 0.95f);
            set(props::fresnel(), 0.2f);
            set(props::rippleStrength(), 0.012f);
            set(props::rippleScale(), 0.8f);
            set(props::rippleSpeed(), 0.35f);
            break;
        case Shader::Sky:
            set(props::skyColor(), Vec4(0.32f, 0.52f, 0.80f, 1.f));
            set(props::horizonColor(), Vec4(0.78f, 0.85f, 0.90f, 1.f));
            set(props::groundColor(), Vec4(0.36f, 0.38f, 0.36f, 1.f));
            set(props::exponent(), 0.6f);
            set(props::sunSize(), 0.03f);
            break;
    }
}

Material::Property* Material::find(PropertyId id) {
    for (Property& p : properties_)
        if (p.id == id) return &p;
    return nullptr;
}

const Material::Property* Material::find(PropertyId id) const {
    for (const Property& p : properties_)
        if (p.id == id) return &p;
    return nullptr;
}

const Material::Property* Material::find(std::string_view n) const {
    const std::optional<PropertyId> id = PropertyId::known(n);
    return id ? find(*id) : nullptr;
}

// Replaces the whole value, type included. A float set over a colour makes getColor() return its
// white fallback from then on.
void Material::set(PropertyId id, Value value) {
    if (Property* p = find(id))
        p->value = std::move(value);
    else
        properties_.push_back({id, std::move(value)});
}

namespace {
// One shared empty texture, so the getters that return a reference have something lasting to refer
// to.
const Texture& noTexture() {
    static const Texture none;
    return none;
}
}  // namespace

bool Material::hasProperty(std::string_view n) const { return find(n) != nullptr; }
// Setting by string registers an unknown name for the life of the process.
void Material::setColor(std::string_view n, const Vec4& value) { set(PropertyId(n), value); }
void Material::setFloat(std::string_view n, float value) { set(PropertyId(n), value); }
void Material::setTexture(std::string_view n, Texture value) {
    set(PropertyId(n), std::move(value));
}

// White is the fallback, which leaves a colour unchanged when multiplied.
Vec4 Material::getColor(PropertyId id) const {
    const Property* p = find(id);
    const Vec4* v = p ? std::get_if<Vec4>(&p->value) : nullptr;
    return v ? *v : Vec4(1.f);
}

float Material::getFloat(PropertyId id) const {
    const Property* p = find(id);
    const float* v = p ? std::get_if<float>(&p->value) : nullptr;
    return v ? *v : 0.f;
}

// The reference points into the material when the property is found, so it shouldn't be kept
// across later changes to it.
const Texture& Material::getTexture(PropertyId id) const {
    const Property* p = find(id);
    const Texture* v = p ? std::get_if<Texture>(&p->value) : nullptr;
    return v ? *v : noTexture();
}

Vec4 Material::getColor(std::string_view n) const {
    const std::optional<PropertyId> id = PropertyId::known(n);
    return id ? getColor(*id) : Vec4(1.f);
}

float Material::getFloat(std::string_view n) const {
    const std::optional<PropertyId> id = PropertyId::known(n);
    return id ? getFloat(*id) : 0.f;
}

const Texture& Material::getTexture(std::string_view n) const {
    const std::optional<PropertyId> id = PropertyId::known(n);
    return id ? getTexture(*id) : noTexture();
}

namespace {

// Textures are told apart by object address, not by content; an empty one gives null, so two empty
// ones match.
const void* identity(const Texture& t) {
    if (const auto* img = std::get_if<std::shared_ptr<const Image>>(&t)) return img->get();
    if (const auto* rt = std::get_if<std::shared_ptr<RenderTexture>>(&t)) return rt->get();
    return nullptr;
}

// The shifts of the running hash make the result depend on order, so the same values mixed in
// another sequence generally differ.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

std::uint64_t bits(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

}  // namespace

// Compares entries by position, so the same properties added in a different order count as
// different.
bool Material::alikeButColor(const Material& other) const {
    if (this == &other) return true;
    if (shader_ != other.shader_ || transparent != other.transparent ||
        properties_.size() != other.properties_.size())
        return false;
    const PropertyId colour = props::color();
    for (std::size_t i = 0; i < properties_.size(); ++i) {
        const Property &a = properties_[i], &b = other.properties_[i];
        if (!(a.id == b.id)) return false;
        // Only the colour's value is skipped; its presence and position had to match above.
        if (a.id == colour) continue;
        // Types must agree first, because std::get on the other value throws if it holds a
        // different alternative.
        if (a.value.index() != b.value.index()) return false;
        if (const auto* t = std::get_if<Texture>(&a.value)) {
            if (identity(*t) != identity(std::get<Texture>(b.value))) return false;
        } else if (const auto* f = std::get_if<float>(&a.value)) {
            if (*f != std::get<float>(b.value)) return false;
        } else if (std::get<Vec4>(a.value) != std::get<Vec4>(b.value)) {
            return false;
        }
    }
    return true;
}

// Follows the same fields as alikeButColor(). Different materials can share a hash, so equality
// still needs that comparison. Texture addresses go in, so the value means nothing in another run.
std::uint64_t Material::lookHash() const {
    std::uint64_t h = mix(static_cast<std::uint64_t>(shader_), transparent ? 1u : 0u);
    const PropertyId colour = props::color();
    for (const Property& p : properties_) {
        // The id is mixed before the colour is skipped, so having a colour property still counts.
        h = mix(h, p.id.value());
        if (p.id == colour) continue;
        if (const auto* t = std::get_if<Texture>(&p.value))
            h = mix(h, reinterpret_cast<std::uintptr_t>(identity(*t)));
        else if (const auto* f = std::get_if<float>(&p.value))
            h = mix(h, bits(*f));
        else
            for (int c = 0; c < 4; ++c) h = mix(h, bits(std::get<Vec4>(p.value)[c]));
    }
    return h;
}

std::shared_ptr<Material> Material::lit(const Vec4& color) {
    auto m = std::make_shared<Material>(Shader::Lit);
    m->setColor(color);
    return m;
}

std::shared_ptr<Material> Material::unlit(const Vec4& color) {
    auto m = std::make_shared<Material>(Shader::Unlit);
    m->setColor(color);
    return m;
}

std::shared_ptr<Material> Material::water(const Vec4& color) {
    auto m = std::make_shared<Material>(Shader::Water);
    m->setColor(color);
    return m;
}

// Overrides three defaults in place; the exponent stays 0.6 and the sun size 0.03 until set.
std::shared_ptr<Material> Material::sky(const Vec4& skyColor, const Vec4& horizonColor,
                                        const Vec4& groundColor) {
    auto m = std::make_shared<Material>(Shader::Sky);
    m->setColor(props::skyColor(), skyColor);
    m->setColor(props::horizonColor(), horizonColor);
    m->setColor(props::groundColor(), groundColor);
    return m;
}

}  // namespace tq::render
