#pragma once
// Searches and services of the stage a test drives (Stage::latest), by the names components use
// for their own runtime's, so a test reads like the code it checks.
#include <string>
#include <vector>

#include "engine/core/stage.h"
#include "engine/ui/input.h"

namespace platform {

inline Runtime& stageRuntime() {
    if (Stage* s = Stage::latest()) return s->runtime();
    throw MissingPart("no stage");
}
template <class T>
T* findOneOf() {
    return stageRuntime().findOneOf<T>();
}
template <class T>
T& requireOneOf() {
    return stageRuntime().requireOneOf<T>();
}
template <class T>
std::vector<T*> findAllOf() {
    return stageRuntime().findAllOf<T>();
}
inline std::vector<SceneObject*> findAllWithTag(const std::string& tag) {
    return stageRuntime().findAllWithTag(tag);
}
inline SceneObject& findWithTag(const std::string& tag) {
    return stageRuntime().findWithTag(tag);
}
inline SceneObject* findByName(const std::string& name) {
    return stageRuntime().findByName(name);
}
inline float frameTime() {
    return stageRuntime().frameTime();
}
inline Preferences& preferences() {
    return stageRuntime().preferences();
}
inline Random& random() {
    return stageRuntime().random();
}
inline Vec2 screenSize() {
    return stageRuntime().screenSize();
}
inline Vec2 touchPosition() {
    return stageRuntime().input().touchPosition();
}

}  // namespace platform
