#pragma once
// The running game: the scene list and the loaded scene, the frame loop's order, the scheduler
// (time, timed sequences, delayed calls), and the services components reach (preferences, random
// numbers, sound, the screen). Components reach the runtime of their own object
// (Component::runtime), so runtimes in one process never see each other's scenes.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/core/build_paths.h"
#include "engine/core/random.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/scheduler.h"
#include "engine/core/sequence.h"
#include "engine/storage/preferences.h"
#include "engine/ui/raw_input.h"
#include "engine/ui/render_backend.h"

namespace platform {

class PointerInput;

// Scenes by build index (their position) and by name.
struct SceneEntry {
    std::string name;  // "Menu", "Level", "NoGame"
    std::string file;  // relative to assets/, e.g. "scenes/level.json"
};

// Reports the end of an asynchronous scene load.
class AsyncLoad {
public:
    bool isDone() const { return done_; }

private:
    friend class Runtime;
    bool done_ = false;
    long long readyFrame_ = 0;
};

struct RuntimeOptions {
    std::string assetDir = buildAssetDir();
    std::string clipDir = buildClipDir();
    std::string dataDir;  // persistent-data directory; empty: resolved from the environment
    uint32_t seed = 0;    // 0: seeded from the clock
    std::vector<SceneEntry> scenes;
    // Clips are read after the first frame, one a frame, instead of while the scenes are built
    // (AssetStore::deferClips); clipsToCome are clips whose files arrive later.
    bool deferClips = false;
    std::vector<std::string> clipsToCome;
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // ---- services
    AssetStore& assets() { return assets_; }
    Preferences& preferences() { return prefs_; }
    Random& random() { return random_; }
    const std::string& dataDir() const { return dataDir_; }
    AudioDevice& audio() { return *audio_; }
    void setAudioDevice(std::unique_ptr<AudioDevice> device);  // kept behind a clip-waiting one
    // The screen: its pixel size, and text metrics for preferred sizes.
    Vec2 screenSize() const { return screenSize_; }
    void setScreenSize(Vec2 pixels) { screenSize_ = pixels; }
    TextMeasurer& textMeasurer() { return *measurer_; }
    void setTextMeasurer(TextMeasurer* m);  // not owned; null restores the approximate metrics
    PointerInput& input() { return *input_; }

    // ---- time
    Scheduler& scheduler() { return scheduler_; }
    float frameTime() const { return scheduler_.frameTime(); }
    double time() const { return scheduler_.time(); }
    long long frameCount() const { return scheduler_.frameCount(); }

    // ---- the frame, in order: input, starts, each-frame hooks, sequences and delayed calls,
    // animation, after-frame hooks, destruction, layout; then scene loads take effect.
    void step(float dt, const RawInput& input = {});
    // Lays out every canvas now (the frame does this too).
    void layout();
    void render(RenderBackend& backend);

    // ---- scenes
    const std::vector<SceneEntry>& sceneList() const { return scenes_; }
    void loadScene(int buildIndex);
    void loadScene(const std::string& name);
    std::shared_ptr<AsyncLoad> loadSceneAsync(const std::string& name);
    // Loads a scene right now, outside the frame (start-up and tests).
    void loadSceneNow(int buildIndex);
    // The same with the scene's objects already built from its file (the start builds every
    // scene once to check it, and keeps the first scene's objects).
    void loadBuiltSceneNow(int buildIndex, std::vector<std::unique_ptr<SceneObject>> built);
    void loadSceneFromJson(const Json& doc, const std::string& name);
    int activeSceneIndex() const { return activeScene_; }
    // Counts scene loads, so a reload of the same scene can be told apart.
    long long sceneLoads() const { return sceneLoads_; }
    const std::string& activeSceneName() const { return activeSceneName_; }
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // ---- objects
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
    // A new empty root object of the scene.
    SceneObject& createObject(const std::string& name);
    // Adopts a built tree as a root object and runs its creation hooks.
    SceneObject& adopt(std::unique_ptr<SceneObject> obj);
    // A deep copy of a template or scene object, at the original's place (as a root when the
    // original is a template) or under parent.
    SceneObject& instantiate(const SceneObject& original);
    SceneObject& instantiate(const SceneObject& original, SceneObject* parent, bool keepWorld);
    void destroy(SceneObject& obj);     // at the end of the frame
    void destroyNow(SceneObject& obj);  // at once
    void keepAlive(SceneObject& obj);   // survives scene loads

    // Visits every active object in search order: root objects in order (objects kept alive from
    // earlier scenes come first, since they are older), each tree in hierarchy pre-order.
    template <class F>
    void forEachActive(F&& f) {
        for (size_t i = 0; i < roots_.size(); ++i)
            if (roots_[i]->alive()) roots_[i]->visit(f, false);
    }
    // The first component of a class on an active object, or null; requireOneOf throws
    // MissingPart when there is none.
    template <class T>
    T* findOneOf();
    template <class T>
    T& requireOneOf();
    // All components of a class on active objects, in search order.
    template <class T>
    std::vector<T*> findAllOf();
    std::vector<SceneObject*> findAllWithTag(const std::string& tag);
    SceneObject& findWithTag(const std::string& tag);  // throws MissingPart
    SceneObject* findByName(const std::string& name);

    // ---- sequences and delayed calls (the scheduler's, for a live owner)
    void startSequence(Component& owner, Sequence seq);
    void stopAllSequences(const Component& owner) { scheduler_.stopAll(owner); }
    int runningSequences(const Component& owner) const { return scheduler_.running(owner); }
    // Calls owner's operation by name after delay seconds (scene data's form).
    void invoke(Component& owner, const std::string& operation, float delay);
    void invoke(Component& owner, std::function<void()> call, float delay);

    // Runs fn and reports a MissingPart, or any other fault that bad data or input raised (once
    // per message), instead of letting it escape: it stops that operation only.
    template <class F>
    void guarded(F&& fn) {
        try {
            fn();
        } catch (const MissingPart& e) {
            reportMissing(e.what());
        } catch (const std::exception& e) {
            reportFault(e.what());
        }
    }
    void reportMissing(const std::string& what);
    void reportFault(const std::string& what);

    // Root ownership, for re-parenting.
    std::unique_ptr<SceneObject> detachRoot(SceneObject& obj);
    void adoptRoot(std::unique_ptr<SceneObject> obj);
    // Called by SceneObject::addComponent and by copies.
    void componentAdded(Component& c);
    void objectActivated(SceneObject& obj);

private:
    std::unique_ptr<AudioDevice> waitingForClips(std::unique_ptr<AudioDevice> device);
    void runStarts();
    void collectActive(std::vector<Ref<Component>>& out);
    std::unique_ptr<SceneObject> copyTree(const SceneObject& original);
    void destroyPending();
    void reallyDestroy(SceneObject& obj);
    void runCreate(SceneObject& tree);
    void unloadScene();
    void applySceneRequest();
    // Every root of the scene joins through here, so its objects reach this runtime.
    void addRoot(std::unique_ptr<SceneObject> obj);

    std::vector<SceneEntry> scenes_;
    AssetStore assets_;
    std::string dataDir_;
    Preferences prefs_;
    Random random_;
    std::unique_ptr<AudioDevice> audio_;  // behind a clip-waiting device (makeClipWaitingAudioDevice)
    long steps_ = 0;
    std::unique_ptr<TextMeasurer> ownMeasurer_;
    TextMeasurer* measurer_;
    std::unique_ptr<PointerInput> input_;
    Vec2 screenSize_{1920, 1080};

    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<std::unique_ptr<SceneObject>> graveyard_;  // destroyed, freed at a safe point
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Component>> hookList_;  // reused every frame
    Scheduler scheduler_;
    std::vector<std::string> reported_;
    bool inFrame_ = false;
    bool destroyQueued_ = false;

    struct SceneRequest {
        int index = -1;
        std::shared_ptr<AsyncLoad> async;
    };
    std::optional<SceneRequest> request_;
    int activeScene_ = -1;
    long long sceneLoads_ = 0;
    std::string activeSceneName_;
    bool quitRequested_ = false;
};

// Draws a tree of objects as Runtime::render draws its scene (for objects not yet in one).
void drawObjects(const std::vector<std::unique_ptr<SceneObject>>& roots, Vec2 screen,
                 RenderBackend& backend);

// ---- searches, and what components use

// The first alive T on an object, or null. The object's kept lookup answers at once for the many
// objects with no T at all, sparing a cast per component on every search.
template <class T>
T* aliveComponentOf(const SceneObject& o) {
    T* first = o.tryComponent<T>();
    if (!first || first->alive()) return first;
    for (auto& c : o.components())
        if (auto* p = dynamic_cast<T*>(c.get()); p && p->alive()) return p;
    return nullptr;
}

namespace detail {
template <class T>
T* findOneBelow(SceneObject& o) {
    if (!o.activeSelf()) return nullptr;
    if (T* p = aliveComponentOf<T>(o)) return p;
    for (size_t i = 0; i < o.children().size(); ++i)
        if (T* p = findOneBelow<T>(*o.children()[i])) return p;
    return nullptr;
}
}  // namespace detail

template <class T>
T* Runtime::findOneOf() {
    // In the order forEachActive visits, stopping at the first found.
    for (const auto& root : roots_)
        if (root->alive())
            if (T* p = detail::findOneBelow<T>(*root)) return p;
    return nullptr;
}
template <class T>
T& Runtime::requireOneOf() {
    if (T* p = findOneOf<T>()) return *p;
    throw MissingPart("no " + componentTypeName(typeid(T)) + " in the scene");
}
template <class T>
std::vector<T*> Runtime::findAllOf() {
    std::vector<T*> out;
    forEachActive([&](SceneObject& o) {
        if (!o.tryComponent<T>()) return;
        for (auto& c : o.components())
            if (auto* p = dynamic_cast<T*>(c.get()); p && p->alive()) out.push_back(p);
    });
    return out;
}

inline float Component::frameTime() const {
    return runtime().frameTime();
}
inline Preferences& Component::preferences() const {
    return runtime().preferences();
}
inline Random& Component::random() const {
    return runtime().random();
}
inline Vec2 Component::screenSize() const {
    return runtime().screenSize();
}
template <class T>
T* Component::findOneOf() const {
    return runtime().findOneOf<T>();
}
template <class T>
T& Component::requireOneOf() const {
    return runtime().requireOneOf<T>();
}
template <class T>
std::vector<T*> Component::findAllOf() const {
    return runtime().findAllOf<T>();
}
inline std::vector<SceneObject*> Component::findAllWithTag(const std::string& tag) const {
    return runtime().findAllWithTag(tag);
}
inline SceneObject& Component::findWithTag(const std::string& tag) const {
    return runtime().findWithTag(tag);
}
inline SceneObject* Component::findByName(const std::string& name) const {
    return runtime().findByName(name);
}

}  // namespace platform
