/*
 * Owns the scene's trees through roots_ and drives them from creation to destruction. A new root
 * joins through addRoot; runCreate then runs creation hooks and queues components in
 * pendingStart_, which the next step drains before it gathers the components for its frame hooks.
 * Deferred destruction and scene requests are only recorded when made, and step carries them out
 * after the hooks. Destroyed trees wait in graveyard_ until the end of a step, so raw pointers
 * held by running code stay readable. Hooks run inside guarded, where a std::exception ends that
 * one hook and not the frame.
 */
#include "engine/core/runtime.h"

#include <algorithm>
#include <chrono>
#include <tuple>

#include "engine/storage/files.h"
#include "engine/ui/input.h"
#include "engine/ui/layout.h"
#include "engine/core/log.h"

namespace platform {

// Members initialise in the header's declaration order, and two pairs depend on it: prefs_ takes
// its path from dataDir_, and measurer_ points at what ownMeasurer_ holds.
Runtime::Runtime(RuntimeOptions options)
    : scenes_(std::move(options.scenes)),
      assets_(options.assetDir, options.clipDir),
      dataDir_(resolveDataDir(options.dataDir)),
      prefs_(dataDir_.empty() ? std::string() : dataDir_ + "/prefs.json"),
      random_(options.seed ? options.seed
                           : static_cast<uint64_t>(
                                 std::chrono::steady_clock::now().time_since_epoch().count())),
      audio_(waitingForClips(makeSilentAudioDevice())),
      ownMeasurer_(std::make_unique<ApproximateTextMeasurer>()),
      measurer_(ownMeasurer_.get()),
      input_(std::make_unique<PointerInput>()) {
    if (options.deferClips) assets_.deferClips(std::move(options.clipsToCome));
    scheduler_.setReporter([this](const std::string& what) { reportMissing(what); });
    scheduler_.setFaultReporter([this](const std::string& what) { reportFault(what); });
}

Runtime::~Runtime() {
    // Tear the scene down while the runtime is whole, so destroy hooks can reach it.
    std::vector<std::unique_ptr<SceneObject>> roots;
    // With roots_ empty, detachRoot finds nothing, so the local vector keeps owning each root
    // until the clear below. A hook that destroys another root therefore cannot disturb the loop,
    // which skips that root by its alive() check.
    roots.swap(roots_);
    for (auto& r : roots)
        if (r->alive()) reallyDestroy(*r);
    scheduler_.compact(true);
    roots.clear();
    graveyard_.clear();
}

// The callback reaches assets_ through this, so it serves whichever device is wrapped; the
// constructor and setAudioDevice both come through here.
std::unique_ptr<AudioDevice> Runtime::waitingForClips(std::unique_ptr<AudioDevice> device) {
    return makeClipWaitingAudioDevice(std::move(device),
                                      [this](const SoundClip& clip) { assets_.loadPendingClip(&clip); });
}

void Runtime::setAudioDevice(std::unique_ptr<AudioDevice> device) {
    audio_ = waitingForClips(device ? std::move(device) : makeSilentAudioDevice());
}

void Runtime::setTextMeasurer(TextMeasurer* m) {
    measurer_ = m ? m : ownMeasurer_.get();
}

void Runtime::reportMissing(const std::string& what) {
    if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return;
    reported_.push_back(what);
    log("missing part: " + what);
}

// The prefix is part of the stored key, so the same text can be reported once as a missing part
// and once as a fault. reported_ is not cleared by a scene load: once means once in the runtime's
// life.
void Runtime::reportFault(const std::string& what) {
    const std::string line = "operation stopped: " + what;
    if (std::find(reported_.begin(), reported_.end(), line) != reported_.end()) return;
    reported_.push_back(line);
    log(line);
}

// ---- the frame

void Runtime::collectActive(std::vector<Ref<Component>>& out) {
    out.clear();
    // Refs are kept instead of raw pointers, so a component destroyed by an earlier hook of the
    // same frame reads as null in the later passes.
    forEachActive([&](SceneObject& o) {
        for (auto& c : o.components())
            if (c->started_ && c->enabled_) out.emplace_back(c.get());
    });
}

void Runtime::step(float dt, const RawInput& raw) {
    // The first frame is drawn before any clip is read; after it, one clip a frame.
    if (steps_++ > 0 && assets_.pendingClips()) assets_.loadPendingClip();
    // The sound of the frame just gone is rendered before this frame starts any, so a recording
    // places each sound at the game time that started it, never before the tap behind it.
    audio_->advance(dt);
    inFrame_ = true;
    scheduler_.beginFrame(dt);

    input_->dispatch(roots_, screenSize_, raw);
    runStarts();

    // Gathered after runStarts, so a component started in this frame also gets its first onFrame
    // in it.
    collectActive(hookList_);
    for (auto& c : hookList_)
        if (Component* p = c.get(); p && p->enabled_ && p->object().activeInHierarchy())
            guarded([&] { p->onFrame(); });

    scheduler_.run();

    // The same components take the animation and after-frame passes: anything created since has
    // not started yet, and anything destroyed or switched off is skipped by the checks.
    for (auto& c : hookList_)
        if (Component* p = c.get(); p && p->object().activeInHierarchy())
            guarded([&] { p->onAnimate(); });

    for (auto& c : hookList_)
        if (Component* p = c.get(); p && p->enabled_ && p->object().activeInHierarchy())
            guarded([&] { p->afterFrame(); });

    // Runs before layout, so objects marked during the hooks no longer take up room in the picture
    // of this frame.
    destroyPending();
    layout();
    // Cleared before the scene change, so that loadSceneAsync called from a creation hook in there
    // counts as a request made between frames.
    inFrame_ = false;
    applySceneRequest();
    scheduler_.compact();
    // Comes last because the scene change above also sends its unloaded roots to the graveyard.
    graveyard_.clear();
}

void Runtime::layout() {
    layoutAll(roots_, screenSize_);
}

// Each round swaps the queue out, so components that an onStart creates land in a fresh queue and
// start in the next round of the same call. One entry may be queued twice; started_, set before
// the hook, lets only the first through. Entries skipped as inactive are dropped here, and
// runCreate queues them again when their object is activated.
void Runtime::runStarts() {
    while (!pendingStart_.empty()) {
        std::vector<Ref<Component>> batch;
        batch.swap(pendingStart_);
        for (auto& r : batch) {
            Component* c = r.get();
            if (!c || c->started_ || !c->enabled_ || !c->object().activeInHierarchy()) continue;
            c->started_ = true;
            guarded([&] { c->onStart(); });
        }
    }
}

// ---- sequences and delayed calls

void Runtime::startSequence(Component& owner, Sequence seq) {
    // A sequence can already carry a failure when it is handed over. With a dead owner the
    // scheduler never receives it, so the failure is reported here or it would be lost.
    if (!owner.alive()) {
        if (!seq.failure().empty())
            seq.faulted() ? reportFault(seq.failure()) : reportMissing(seq.failure());
        return;
    }
    scheduler_.start(owner, std::move(seq));
}

void Runtime::invoke(Component& owner, const std::string& operation, float delay) {
    if (!owner.alive()) return;
    // By name, as scene data calls; a name the type lacks is logged when the call comes due.
    Ref<Component> self = &owner;
    // The lambda holds a Ref: should the component be gone when the call runs, *self throws
    // MissingPart instead of following a stale pointer.
    scheduler_.callLater(
        owner, [self, operation] { callOperation(*self, operation); }, delay, operation);
}

void Runtime::invoke(Component& owner, std::function<void()> call, float delay) {
    if (!owner.alive()) return;
    // A member function has no name at run time; its class names it in messages.
    scheduler_.callLater(owner, std::move(call), delay, owner.typeName() + " member function");
}

// ---- objects

SceneObject& Runtime::createObject(const std::string& name) {
    return adopt(std::make_unique<SceneObject>(name));
}

// The reference is taken before the pointer is moved away, and the tree becomes a root before
// runCreate, so creation hooks can already reach the runtime and be found by searches.
SceneObject& Runtime::adopt(std::unique_ptr<SceneObject> obj) {
    SceneObject& ref = *obj;
    addRoot(std::move(obj));
    runCreate(ref);
    return ref;
}

// Hands ownership to the caller, or returns null when obj is not a root. Erasing keeps the other
// roots in order, which the search order relies on.
std::unique_ptr<SceneObject> Runtime::detachRoot(SceneObject& obj) {
    for (auto it = roots_.begin(); it != roots_.end(); ++it)
        if (it->get() == &obj) {
            auto p = std::move(*it);
            roots_.erase(it);
            return p;
        }
    return nullptr;
}

// Unlike adopt, runs no creation hooks: re-parenting moves an object without creating it anew.
void Runtime::adoptRoot(std::unique_ptr<SceneObject> obj) {
    addRoot(std::move(obj));
}

void Runtime::addRoot(std::unique_ptr<SceneObject> obj) {
    obj->runtime_ = this;
    roots_.push_back(std::move(obj));
}

// A component on an inactive object is left uncreated here; objectActivated brings it to runCreate
// later. created_ is set before the hook, so a hook that leads back here cannot run it a second
// time.
void Runtime::componentAdded(Component& c) {
    // Only objects of the live scene run hooks; a tree being built waits for adopt().
    SceneObject& root = c.object().root();
    bool live =
        std::any_of(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == &root; });
    if (!live || !c.object().activeInHierarchy() || c.created_) return;
    c.created_ = true;
    guarded([&] { c.onCreate(); });
    pendingStart_.emplace_back(&c);
}

void Runtime::objectActivated(SceneObject& obj) {
    SceneObject& root = obj.root();
    bool live =
        std::any_of(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == &root; });
    if (live) runCreate(obj);
}

void Runtime::runCreate(SceneObject& tree) {
    // The objects are listed before any hook runs: a creation hook may re-parent its object (keep
    // it alive), and a walk over the live child lists would then skip the next sibling.
    std::vector<Ref<SceneObject>> objects;
    tree.visit([&](SceneObject& o) { objects.emplace_back(&o); }, false);
    for (auto& r : objects) {
        SceneObject* o = r.get();
        // An earlier hook in this loop may have destroyed or deactivated the object since it was
        // listed.
        if (!o || !o->activeInHierarchy()) continue;
        // Indexed, with the size read again each round, because onCreate may add components to
        // this object and so invalidate iterators. Those additions have been created by
        // componentAdded already and are at most queued a second time, which runStarts tolerates.
        for (size_t i = 0; i < o->components().size(); ++i) {
            Component* c = o->components()[i].get();
            if (!c->created_) {
                c->created_ = true;
                guarded([&] { c->onCreate(); });
            }
            if (!c->started_) pendingStart_.emplace_back(c);
        }
    }
}

namespace {
// Copies a single object without children or components, and records original and copy in the map
// for the later remapping of references.
std::unique_ptr<SceneObject> cloneTree(const SceneObject& src, CopyMap& map) {
    auto copy = std::make_unique<SceneObject>(src.name());
    copy->setTag(src.tag());
    copy->transform() = src.transform();
    map[&src] = copy.get();
    return copy;
}
}  // namespace

// Works in three passes because fields may refer to objects and components anywhere in the tree,
// so all copies must exist before the first value is written. The result belongs to no scene yet:
// the caller places it and then has the creation hooks run, when the fields are already filled.
std::unique_ptr<SceneObject> Runtime::copyTree(const SceneObject& original) {
    CopyMap map;
    std::vector<std::pair<const SceneObject*, SceneObject*>> order;
    // Pass 1: the objects, so every reference inside the tree has its copy before fields are
    // copied.
    std::function<std::unique_ptr<SceneObject>(const SceneObject&)> build =
        [&](const SceneObject& s) {
            auto c = cloneTree(s, map);
            c->active_ = s.activeSelf();
            order.emplace_back(&s, c.get());
            for (auto& ch : s.children()) {
                // Children already destroyed are left out of the copy.
                if (!ch->alive()) continue;
                auto cc = build(*ch);
                cc->parent_ = c.get();
                c->children_.push_back(std::move(cc));
            }
            return c;
        };
    auto root = build(original);
    root->placedAnew();  // activity and parents were set behind the setters
    // Pass 2: every component, so that component references have their copy to point at.
    std::vector<std::tuple<const ComponentType*, const Component*, Component*>> comps;
    for (auto& [s, c] : order)
        for (auto& comp : s->components()) {
            const Component& src = *comp;
            const ComponentType* t =
                src.type_ ? src.type_ : TypeRegistry::instance().of(typeid(src));
            if (!t) {
                log(s->path() + ": a component of an unregistered type is not copied");
                continue;
            }
            std::unique_ptr<Component> made = t->make();
            made->type_ = t;
            made->enabled_ = src.enabled_;
            comps.emplace_back(t, &src, &c->attachQuietly(std::move(made)));
        }
    // Pass 3: field values, references into the tree remapped to the copy.
    for (auto& [t, src, dst] : comps)
        for (auto& f : t->fields) f.copy(*src, *dst, map);
    return root;
}

// The copy becomes a root, so the original's world placement has to become its local one. An
// original at x = 2 under an unrotated, unscaled parent at x = 10 gives a root at x = 12. The z
// scale comes from the original's local scale. Placement is finished before runCreate, so onCreate
// sees the final position.
SceneObject& Runtime::instantiate(const SceneObject& original) {
    Affine world = original.worldMatrix();
    auto copy = copyTree(original);
    SceneObject& ref = *copy;
    addRoot(std::move(copy));
    ref.transform().rotation = world.rotationDegrees();
    ref.transform().scale = {world.scaleX(), world.scaleY(), original.localScale().z};
    ref.setLocalPosition({world.tx, world.ty, world.tz});
    runCreate(ref);
    return ref;
}

// With keepWorld the world placement is re-expressed relative to the new parent; without it the
// local values are kept. For an original at world x = 12 and local x = 2, and a plain parent at x
// = 4, the copy gets local x = 8 or stays at 2, which is world 6. A null parent makes a root and
// ignores keepWorld.
SceneObject& Runtime::instantiate(const SceneObject& original, SceneObject* parent,
                                  bool keepWorld) {
    if (!parent) return instantiate(original);
    Affine world = original.worldMatrix();
    auto copy = copyTree(original);
    SceneObject& ref = *copy;
    copy->parent_ = parent;
    parent->children_.push_back(std::move(copy));
    ref.placedAnew();
    if (keepWorld) {
        Affine local = parent->worldMatrix().inverse() * world;
        ref.transform().rotation = local.rotationDegrees();
        ref.transform().scale = {local.scaleX(), local.scaleY(), original.localScale().z};
        ref.setLocalPosition({local.tx, local.ty, local.tz});
    }
    // Under an inactive parent, or one outside the live scene, the hooks do not run yet; they
    // follow through objectActivated or adopt.
    if (parent->alive() && ref.activeInHierarchy()) objectActivated(ref);
    return ref;
}

// Only marks the object: it stays alive and keeps receiving hooks until destroyPending runs.
void Runtime::destroy(SceneObject& obj) {
    obj.pendingDestroy_ = true;
    destroyQueued_ = true;
}

void Runtime::destroyNow(SceneObject& obj) {
    if (obj.alive()) reallyDestroy(obj);
}

void Runtime::destroyPending() {
    if (!destroyQueued_) return;
    // Reset before any destroy hook runs, so a hook that calls destroy raises the flag again and
    // its object goes in the next pass.
    destroyQueued_ = false;
    // Listed first, because destroying edits the child lists being walked. The second alive()
    // check covers a marked child whose marked parent has already taken it along.
    std::vector<SceneObject*> marked;
    for (auto& r : roots_)
        r->visit([&](SceneObject& o) {
            if (o.pendingDestroy_ && o.alive()) marked.push_back(&o);
        });
    for (SceneObject* o : marked)
        if (o->alive()) reallyDestroy(*o);
}

// All destroy hooks of the tree run before anything is marked dead, so a hook can still use its
// siblings, parent and children. Components that never had onCreate get no onDestroy.
void Runtime::reallyDestroy(SceneObject& obj) {
    obj.visit([&](SceneObject& o) {
        for (size_t i = 0; i < o.components().size(); ++i) {
            Component* c = o.components()[i].get();
            if (c->created_ && c->life_) guarded([&] { c->onDestroy(); });
        }
    });
    // Dropping the life tokens is what turns every Ref to these objects and components empty,
    // although their memory remains.
    obj.visit([&](SceneObject& o) {
        o.dead_ = true;
        o.life_.reset();
        for (auto& c : o.components()) {
            stopAllSequences(*c);
            c->life_.reset();
        }
    });
    // Keep the memory until the frame is over: code on the stack may still hold raw pointers.
    std::unique_ptr<SceneObject> owned;
    if (SceneObject* p = obj.parent_) {
        auto& v = p->children_;
        auto it = std::find_if(v.begin(), v.end(), [&](auto& c) { return c.get() == &obj; });
        if (it != v.end()) {
            owned = std::move(*it);
            v.erase(it);
        }
    } else {
        owned = detachRoot(obj);
    }
    if (owned) graveyard_.push_back(std::move(owned));
}

// The object is moved to the root level first, because unloadScene reads the flag on roots only.
void Runtime::keepAlive(SceneObject& obj) {
    if (obj.parent()) obj.setParent(nullptr, true);
    obj.keepAlive_ = true;
}

// ---- scenes

void Runtime::loadScene(int buildIndex) {
    request_ = SceneRequest{buildIndex, nullptr};
}

// An unknown name leaves an earlier request in place.
void Runtime::loadScene(const std::string& name) {
    for (size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) return loadScene(static_cast<int>(i));
    log("no scene named \"" + name + "\"");
}

// An unknown name still yields a handle, whose isDone() stays false. With frameCount at 10, a
// request made inside the frame is ready at 11 and one made between frames at 12.
std::shared_ptr<AsyncLoad> Runtime::loadSceneAsync(const std::string& name) {
    auto handle = std::make_shared<AsyncLoad>();
    for (size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) {
            // Ready at the end of the frame after the one that asked.
            long long frame = scheduler_.frameCount();
            handle->readyFrame_ = (inFrame_ ? frame : frame + 1) + 1;
            request_ = SceneRequest{static_cast<int>(i), handle};
            return handle;
        }
    log("no scene named \"" + name + "\"");
    return handle;
}

void Runtime::applySceneRequest() {
    if (!request_) return;
    if (request_->async && scheduler_.frameCount() < request_->async->readyFrame_) return;
    // Copied and cleared before loading, because a creation hook of the new scene may request
    // another load, which a later reset would wipe out.
    SceneRequest req = *request_;
    request_.reset();
    loadSceneNow(req.index);
    if (req.async) req.async->done_ = true;
}

void Runtime::loadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) {
        log("no scene with build index " + std::to_string(buildIndex));
        return;
    }
    // Built completely before the old scene is touched, so a file that fails to load leaves the
    // current scene running.
    std::vector<std::unique_ptr<SceneObject>> built;
    try {
        built = SceneBuilder(assets_).buildScene(scenes_[buildIndex].file);
    } catch (const std::exception& e) {
        log(std::string("cannot load scene: ") + e.what());
        return;
    }
    loadBuiltSceneNow(buildIndex, std::move(built));
}

void Runtime::loadBuiltSceneNow(int buildIndex, std::vector<std::unique_ptr<SceneObject>> built) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) {
        log("no scene with build index " + std::to_string(buildIndex));
        return;
    }
    unloadScene();
    ++sceneLoads_;
    activeScene_ = buildIndex;
    activeSceneName_ = scenes_[buildIndex].name;
    for (auto& r : built) addRoot(std::move(r));
    // Roots kept alive stay in front. The moved-from pointers still count in built.size(): with 2
    // kept and 3 built, roots_ holds 5 and first is 2. All roots are in place before the first
    // hook runs, so hooks can find objects of any new tree.
    size_t first = roots_.size() - built.size();
    for (size_t i = first; i < roots_.size(); ++i) runCreate(*roots_[i]);
    // A load lands after the frame's layout pass; the next picture must not show it unlaid.
    layout();
}

void Runtime::loadSceneFromJson(const Json& doc, const std::string& name) {
    // An exception from the builder goes to the caller, before the current scene is unloaded.
    auto built = SceneBuilder(assets_).buildScene(doc, name);
    unloadScene();
    ++sceneLoads_;
    activeScene_ = -1;
    activeSceneName_ = name;
    size_t first = roots_.size();
    for (auto& r : built) addRoot(std::move(r));
    for (size_t i = first; i < roots_.size(); ++i) runCreate(*roots_[i]);
    layout();
}

void Runtime::unloadScene() {
    // Listed first, because reallyDestroy erases from roots_.
    std::vector<SceneObject*> doomed;
    for (auto& r : roots_)
        if (!r->keepAlive_ && r->alive()) doomed.push_back(r.get());
    for (SceneObject* o : doomed) reallyDestroy(*o);
    input_->reset();
}

// ---- search

std::vector<SceneObject*> Runtime::findAllWithTag(const std::string& tag) {
    std::vector<SceneObject*> out;
    forEachActive([&](SceneObject& o) {
        if (o.tag() == tag) out.push_back(&o);
    });
    return out;
}

SceneObject& Runtime::findWithTag(const std::string& tag) {
    auto all = findAllWithTag(tag);
    if (all.empty()) throw MissingPart("no object tagged \"" + tag + "\"");
    return *all.front();
}

SceneObject* Runtime::findByName(const std::string& name) {
    // The visit runs to its end, so the test on found keeps the first match in search order.
    SceneObject* found = nullptr;
    forEachActive([&](SceneObject& o) {
        if (!found && o.name() == name) found = &o;
    });
    return found;
}

// ---- what components and input reach through their object

Vec2 Component::touchPosition() const {
    // Defined here and not inline in runtime.h, which only forward-declares PointerInput.
    return runtime().input().touchPosition();
}

Vec2 Component::touchPosition(int pointer) const {
    return runtime().input().pointerPosition(pointer);
}

// For an object without a runtime nothing catches: an exception from fn reaches the caller.
void guarded(SceneObject& obj, const std::function<void()>& fn) {
    if (Runtime* rt = obj.runtimeOrNull())
        rt->guarded(fn);
    else
        fn();
}

}  // namespace platform
