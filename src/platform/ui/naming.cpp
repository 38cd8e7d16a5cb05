/*
 * Looks up scene objects and buttons by scanning the engine on each call, so there is no index to
 * keep up to date. Path matching supplies the candidates. The click lookup tries buttons bound to
 * the name before objects that carry it, and collects refusals to explain a failure.
 */
#include "platform/ui/naming.h"

#include "platform/engine/engine.h"
#include "platform/ui/button.h"

namespace tq::ui {

std::string indexed(std::string_view field, std::size_t index) {
    return std::string(field) + "[" + std::to_string(index) + "]";
}

std::vector<GameObject*> findObjects(const Engine& engine, std::string_view path) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(
            path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    std::vector<GameObject*> out;
    for (const auto& o : engine.objects()) {
        if (o->destroyPending()) continue;
        // Match the path backwards up the parent chain.
        const Transform* t = &o->transform();
        bool match = true;
        // "A/B" matches a B whose parent is A, whatever lies above A. Running out of parents
        // before the parts are used up is a mismatch.
        for (auto p = parts.rbegin(); p != parts.rend(); ++p) {
            if (!t || t->gameObject().name() != *p) {
                match = false;
                break;
            }
            t = t->parent();
        }
        if (match) out.push_back(o.get());
    }
    return out;
}

GameObject* findObject(const Engine& engine, std::string_view nameOrPath) {
    const std::vector<GameObject*> all = findObjects(engine, nameOrPath);
    for (GameObject* o : all)
        if (o->activeInHierarchy()) return o;
    return all.empty() ? nullptr : all.front();
}

std::vector<Button*> buttonsBoundTo(const Engine& engine, std::string_view operation) {
    std::vector<Button*> out;
    for (Button* b : engine.findObjectsOfType<Button>(true))
        if (b->boundTo(operation)) out.push_back(b);
    return out;
}

ButtonLookup findButtonToClick(const Engine& engine, std::string_view name) {
    const std::vector<Button*> bound = buttonsBoundTo(engine, name);
    // An empty refusal means the button takes clicks, so the first such button wins.
    for (Button* b : bound)
        if (b->refusal().empty()) return {b, {}};
    const std::vector<GameObject*> named = findObjects(engine, name);
    std::string namedWhy;
    for (GameObject* o : named) {
        if (auto* b = o->getComponent<Button>()) {
            if (b->refusal().empty()) return {b, {}};
            // Keeps the first refusal among the named objects as the one to report.
            if (namedWhy.empty()) namedWhy = b->refusal();
        }
    }
    // Reached when nothing is clickable. The named object's reason is used only if no button is
    // bound to the name; otherwise the bound buttons' refusals are listed.
    if (!named.empty() && bound.empty())
        return {nullptr,
                namedWhy.empty() ? "object \"" + std::string(name) + "\" has no button" : namedWhy};
    if (!bound.empty()) {
        std::string why = "no button bound to \"" + std::string(name) + "\" takes clicks:";
        // Appended piece by piece: GCC 12 at -O3 misreads `" " + temporary`
        // as an overlapping copy (-Wrestrict).
        for (Button* b : bound) {
            why += ' ';
            why += b->refusal();
            why += ';';
        }
        // Drops the semicolon after the last refusal.
        why.pop_back();
        return {nullptr, why};
    }
    return {nullptr,
            "no button is bound to \"" + std::string(name) + "\" and no object has that name"};
}

}  // namespace tq::ui
