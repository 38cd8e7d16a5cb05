#pragma once
// How a surface looks: a shader and its properties by name. Each shader
// declares the properties it reads (with defaults); hasProperty() answers
// for those and for any set since. Names follow the shaders' conventions:
//
//   Lit        "_Color" (colour), "_MainTex" (texture), "_Emission" (colour)
//   Unlit      "_Color", "_MainTex"
//   Reflective "_Color", "_MainTex", "_ReflectionTex" (texture, sampled
//              where the surface lies on screen), "_ReflectionStrength" [0, 1]
//   Water      "_Color" (the water's own colour, seen looking straight
//              down), "_ReflectionTex" (sampled where the surface lies on
//              screen, shifted by the ripples), "_ReflectionStrength" [0, 1]
//              (how much of the reflection shows at a grazing view),
//              "_Fresnel" [0, 1] (how much shows looking straight down),
//              "_RippleStrength" (shift of the reflection, a fraction of the
//              screen), "_RippleScale" (waves per metre), "_RippleSpeed"
//              (metres per game second); water.cpp draws it
//   Sky        "_SkyColor", "_HorizonColor", "_GroundColor" (colours),
//              "_Exponent" (how fast the sky colour takes over above the
//              horizon), "_SunSize" (0 for no sun disc)
//
// Code that sets or reads a property every frame resolves its name once
// (`PropertyId id("_Emission")`, or a constant of `props`) and passes the id:
// no name is compared per draw.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/image.h"
#include "platform/engine/math.h"
#include "platform/render/render_texture.h"

namespace tq::render {

enum class Shader { Lit, Unlit, Reflective, Water, Sky };

// A picture from memory, a render texture, or nothing (plain white).
using Texture =
    std::variant<std::monostate, std::shared_ptr<const Image>, std::shared_ptr<RenderTexture>>;

// A property name resolved once, the same id for the same name in the whole
// process. Cheap to copy and compare.
class PropertyId {
  public:
    explicit PropertyId(std::string_view name);
    // The id of `name` if any material or code has resolved it, else none
    // (a lookup that does not add the name).
    static std::optional<PropertyId> known(std::string_view name);
    const std::string& name() const;
    std::uint32_t value() const { return value_; }
    friend bool operator==(PropertyId a, PropertyId b) { return a.value_ == b.value_; }

  private:
    explicit PropertyId(std::uint32_t value) : value_(value) {}
    std::uint32_t value_;
};

// The shaders' own properties.
namespace props {
const PropertyId& color();              // "_Color"
const PropertyId& mainTex();            // "_MainTex"
const PropertyId& emission();           // "_Emission"
const PropertyId& reflectionTex();      // "_ReflectionTex"
const PropertyId& reflectionStrength(); // "_ReflectionStrength"
const PropertyId& skyColor();           // "_SkyColor"
const PropertyId& horizonColor();       // "_HorizonColor"
const PropertyId& groundColor();        // "_GroundColor"
const PropertyId& exponent();           // "_Exponent"
const PropertyId& sunSize();            // "_SunSize"
const PropertyId& fresnel();            // "_Fresnel"
const PropertyId& rippleStrength();     // "_RippleStrength"
const PropertyId& rippleScale();        // "_RippleScale"
const PropertyId& rippleSpeed();        // "_RippleSpeed"
}  // namespace props

class Material {
  public:
    explicit Material(Shader shader = Shader::Lit, std::string name = {});

    Shader shader() const { return shader_; }
    std::string name;
    // Blended after the opaque objects, back to front, without depth writes.
    bool transparent = false;

    bool hasProperty(std::string_view name) const;
    // Setting a property the shader does not declare adds it (and the shader
    // ignores it).
    void setColor(std::string_view name, const Vec4& value);
    void setFloat(std::string_view name, float value);
    void setTexture(std::string_view name, Texture value);
    // Unknown names and properties of another kind give white, 0 and none.
    Vec4 getColor(std::string_view name) const;
    float getFloat(std::string_view name) const;
    const Texture& getTexture(std::string_view name) const;

    // The same by resolved id.
    bool hasProperty(PropertyId id) const { return find(id) != nullptr; }
    void setColor(PropertyId id, const Vec4& value) { set(id, value); }
    void setFloat(PropertyId id, float value) { set(id, value); }
    void setTexture(PropertyId id, Texture value) { set(id, std::move(value)); }
    Vec4 getColor(PropertyId id) const;
    float getFloat(PropertyId id) const;
    const Texture& getTexture(PropertyId id) const;

    // Alike in everything but "_Color": shader, blending and every other
    // property (textures by identity, properties in the order they were
    // made). Such materials can share one instanced draw, each instance
    // carrying its own colour.
    bool alikeButColor(const Material& other) const;
    // Equal for materials alike but for colour.
    std::uint64_t lookHash() const;

    // "_Color" and "_MainTex".
    Vec4 color() const { return getColor(props::color()); }
    void setColor(const Vec4& value) { setColor(props::color(), value); }
    const Texture& mainTexture() const { return getTexture(props::mainTex()); }
    void setMainTexture(Texture value) { setTexture(props::mainTex(), std::move(value)); }

    // Shortcuts for content.
    static std::shared_ptr<Material> lit(const Vec4& color);
    static std::shared_ptr<Material> unlit(const Vec4& color);
    // A pond or a lake: ripples and a view-dependent reflection.
    static std::shared_ptr<Material> water(const Vec4& color);
    static std::shared_ptr<Material> sky(const Vec4& skyColor, const Vec4& horizonColor,
                                         const Vec4& groundColor);

  private:
    using Value = std::variant<float, Vec4, Texture>;
    struct Property {
        PropertyId id;
        Value value;
    };
    Property* find(PropertyId id);
    const Property* find(PropertyId id) const;
    // Null when no property of that name was ever made.
    const Property* find(std::string_view name) const;
    void set(PropertyId id, Value value);

    Shader shader_;
    std::vector<Property> properties_;
};

}  // namespace tq::render
