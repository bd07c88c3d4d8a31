#pragma once
// Scene and template files: JSON object trees under assets/. A file names component types and
// their public field values; references point at objects of the same file ({"object": "id"}), at
// templates ({"template": "name"}), at sprites and at sound clips. Loading fails with the file,
// the JSON path and the reason.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/type_registry.h"

namespace platform {

class AssetStore;

class SceneFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LoadContext {
public:
    LoadContext(std::string file, AssetStore& assets) : file_(std::move(file)), assets_(assets) {}

    [[noreturn]] void fail(const std::string& reason) const;
    std::string where() const;  // "file: /json/path"
    void push(const std::string& key) { path_.push_back(key); }
    void pop() { path_.pop_back(); }

    AssetStore& assets() { return assets_; }
    // The chain of templates being used in place, to refuse a template that uses itself.
    std::vector<std::string>& useChain() { return uses_; }
    // Objects nested inside one another so far; a limit keeps a hostile file off the stack.
    int& depth() { return depth_; }
    // Object ids are scoped: a template used inside a scene has its own ids, and falls back to
    // the scene's for values that the scene's overrides wrote.
    void pushScope();
    void popScope() { scopes_.pop_back(); }
    void declare(const std::string& id, SceneObject* obj);
    // Resolves id once the whole file is built; a dangling id fails the load.
    void resolveLater(const std::string& id, std::function<void(SceneObject*)> set);
    void resolveAll();

private:
    struct Pending {
        std::string id;
        std::string where;
        std::vector<std::map<std::string, SceneObject*>*> scopes;
        std::function<void(SceneObject*)> set;
    };
    std::string file_;
    AssetStore& assets_;
    std::vector<std::string> path_;
    std::vector<std::string> uses_;
    int depth_ = 0;
    std::vector<std::unique_ptr<std::map<std::string, SceneObject*>>> allScopes_;
    std::vector<std::map<std::string, SceneObject*>*> scopes_;  // innermost last
    std::vector<Pending> pending_;
};

struct PathGuard {
    PathGuard(LoadContext& c, const std::string& k) : ctx(c) { ctx.push(k); }
    ~PathGuard() { ctx.pop(); }
    LoadContext& ctx;
};

// Shared, parsed asset files and loaded assets of the running game.
class AssetStore {
public:
    AssetStore(std::string assetDir, std::string clipDir);
    ~AssetStore();
    const std::string& assetDir() const { return assetDir_; }
    const std::string& clipDir() const { return clipDir_; }

    // Parsed JSON of assets/<relative>; throws SceneFileError for unreadable or invalid JSON.
    const Json& json(const std::string& relative);
    Sprite sprite(const std::string& name, const LoadContext& ctx);
    ClipPtr clip(const std::string& name, const LoadContext& ctx);
    // The template "name" (assets/templates/<name>.json), built once into a hidden object tree that
    // is never started and never found by scene searches; copies are made of it.
    SceneObject& templateObject(const std::string& name, const LoadContext* from = nullptr);
    void clearTemplates();

    // From now on clip() hands out pending clips (no samples yet) and reads no file, so a start
    // needs none; loadPendingClip() fills them in. toCome names clips whose files are not there
    // yet but will be (the browser fetches them after the first frame); other names must exist.
    void deferClips(std::vector<std::string> toCome = {});
    // Reads one pending clip whose file is there, wanted if it is pending, else the first one
    // asked for; false when none could be read. A clip that fails to read is logged and stays
    // silent (no samples, no longer pending).
    bool loadPendingClip(const SoundClip* wanted = nullptr);
    size_t pendingClips() const { return pending_.size(); }

private:
    struct PendingClip {
        std::shared_ptr<SoundClip> clip;
        std::string path;
    };
    std::string assetDir_, clipDir_;
    std::map<std::string, std::unique_ptr<Json>> json_;
    std::map<std::string, ClipPtr> clips_;
    bool deferClips_ = false;
    std::set<std::string> clipsToCome_;
    std::vector<PendingClip> pending_;  // in the order they were asked for
    std::set<std::string> checkedArt_;  // SVG files found complete
    std::map<std::string, std::unique_ptr<SceneObject>> templates_;
    // Templates built in an earlier language: kept, since objects of the scene being replaced may
    // still point at them, but no longer copied.
    std::vector<std::unique_ptr<SceneObject>> retired_;
    int templatesLanguage_ = 0;  // platform::languageGeneration() when templates_ were built
    std::vector<std::string> building_;  // guards against a template that uses itself
};

// Scene and template files nest no deeper than this (arrays and objects), nor their objects
// deeper than kMaxObjectDepth; deeper files are refused before anything walks them.
constexpr int kMaxJsonDepth = 128;
constexpr int kMaxObjectDepth = 48;

// Builds object trees from JSON. Creation hooks are not run here; the runtime runs them once the
// whole tree exists.
class SceneBuilder {
public:
    explicit SceneBuilder(AssetStore& assets) : assets_(assets) {}
    // Builds every root object of a scene file ({"objects": [...]}).
    std::vector<std::unique_ptr<SceneObject>> buildScene(const std::string& relative);
    // Builds from an in-memory document (tests); name is used in messages.
    std::vector<std::unique_ptr<SceneObject>> buildScene(const Json& doc, const std::string& name);
    // Builds the single root of a template file ({"root": {...}}).
    std::unique_ptr<SceneObject> buildTemplate(const std::string& relative);

private:
    std::unique_ptr<SceneObject> buildObject(const Json& node, LoadContext& ctx);
    AssetStore& assets_;
};

}  // namespace platform
