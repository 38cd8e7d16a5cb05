#include "platform/render/material.h"

namespace tq::render {

Material::Material(Shader shader, std::string materialName)
    : name(std::move(materialName)), shader_(shader) {
    switch (shader) {
        case Shader::Lit:
            set("_Color", Vec4(1.f));
            set("_MainTex", Texture{});
            set("_Emission", Vec4(0.f, 0.f, 0.f, 1.f));
            break;
        case Shader::Unlit:
            set("_Color", Vec4(1.f));
            set("_MainTex", Texture{});
            break;
        case Shader::Reflective:
            set("_Color", Vec4(1.f));
            set("_MainTex", Texture{});
            set("_ReflectionTex", Texture{});
            set("_ReflectionStrength", 0.6f);
            break;
        case Shader::Water:
            set("_Color", Vec4(0.10f, 0.20f, 0.22f, 1.f));
            set("_ReflectionTex", Texture{});
            set("_ReflectionStrength", 0.95f);
            set("_Fresnel", 0.2f);
            set("_RippleStrength", 0.012f);
            set("_RippleScale", 0.8f);
            set("_RippleSpeed", 0.35f);
            break;
        case Shader::Sky:
            set("_SkyColor", Vec4(0.32f, 0.52f, 0.80f, 1.f));
            set("_HorizonColor", Vec4(0.78f, 0.85f, 0.90f, 1.f));
            set("_GroundColor", Vec4(0.36f, 0.38f, 0.36f, 1.f));
            set("_Exponent", 0.6f);
            set("_SunSize", 0.03f);
            break;
    }
}

Material::Property* Material::find(std::string_view n) {
    for (Property& p : properties_)
        if (p.name == n) return &p;
    return nullptr;
}

const Material::Property* Material::find(std::string_view n) const {
    for (const Property& p : properties_)
        if (p.name == n) return &p;
    return nullptr;
}

void Material::set(std::string_view n, Value value) {
    if (Property* p = find(n))
        p->value = std::move(value);
    else
        properties_.push_back({std::string(n), std::move(value)});
}

bool Material::hasProperty(std::string_view n) const { return find(n) != nullptr; }
void Material::setColor(std::string_view n, const Vec4& value) { set(n, value); }
void Material::setFloat(std::string_view n, float value) { set(n, value); }
void Material::setTexture(std::string_view n, Texture value) { set(n, std::move(value)); }

Vec4 Material::getColor(std::string_view n) const {
    const Property* p = find(n);
    const Vec4* v = p ? std::get_if<Vec4>(&p->value) : nullptr;
    return v ? *v : Vec4(1.f);
}

float Material::getFloat(std::string_view n) const {
    const Property* p = find(n);
    const float* v = p ? std::get_if<float>(&p->value) : nullptr;
    return v ? *v : 0.f;
}

const Texture& Material::getTexture(std::string_view n) const {
    static const Texture none;
    const Property* p = find(n);
    const Texture* v = p ? std::get_if<Texture>(&p->value) : nullptr;
    return v ? *v : none;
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

std::shared_ptr<Material> Material::sky(const Vec4& skyColor, const Vec4& horizonColor,
                                        const Vec4& groundColor) {
    auto m = std::make_shared<Material>(Shader::Sky);
    m->setColor("_SkyColor", skyColor);
    m->setColor("_HorizonColor", horizonColor);
    m->setColor("_GroundColor", groundColor);
    return m;
}

}  // namespace tq::render
