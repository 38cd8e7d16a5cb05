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

#include <memory>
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

    // "_Color" and "_MainTex".
    Vec4 color() const { return getColor("_Color"); }
    void setColor(const Vec4& value) { setColor("_Color", value); }
    const Texture& mainTexture() const { return getTexture("_MainTex"); }
    void setMainTexture(Texture value) { setTexture("_MainTex", std::move(value)); }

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
        std::string name;
        Value value;
    };
    Property* find(std::string_view name);
    const Property* find(std::string_view name) const;
    void set(std::string_view name, Value value);

    Shader shader_;
    std::vector<Property> properties_;
};

}  // namespace tq::render
