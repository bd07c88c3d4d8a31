/*
 * Turns JSON scenes and templates into object trees, and keeps a shared store of parsed documents,
 * checked art, sound clips and built templates. A build makes one LoadContext, walks the document
 * recursively through buildObject, and keeps the JSON path on a stack so that an error can say
 * where it arose. References by id are queued during the walk and set by resolveAll once the whole
 * tree stands, so an object may point at one that comes later. A template is either expanded in
 * place as edited JSON ("use") or built once by templateObject and cached. Failures are thrown as
 * SceneFileError, so a caller gets a complete tree or none.
 */
#include "engine/core/scene_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/storage/files.h"
#include "engine/core/log.h"
#include "engine/core/svg_check.h"
#include "engine/ui/messages.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Far above any scene or template (the largest is under 40 KB); a larger file is refused unread.
constexpr size_t kMaxSceneFileBytes = 16 << 20;

// Walks the document without recursion, so a file nested thousands deep is refused, not followed.
bool deeperThan(const Json& doc, int limit) {
    // Each entry pairs a value with its level, the document itself being level 1. Only arrays and
    // objects count: with a limit of 2, [[1]] passes because the 1 is skipped as a scalar, while
    // [[[]]] is refused when its innermost array comes up as level 3.
    std::vector<std::pair<const Json*, int>> stack{{&doc, 1}};
    while (!stack.empty()) {
        auto [j, d] = stack.back();
        stack.pop_back();
        if (!j->is_structured()) continue;
        if (d > limit) return true;
        for (const Json& e : *j) stack.emplace_back(&e, d + 1);
    }
    return false;
}

// Must run before the recursive code below sees a document, since mergeInto and buildObject go one
// call deeper for nested values.
void checkDepth(const Json& doc, const std::string& file) {
    if (deeperThan(doc, kMaxJsonDepth))
        throw SceneFileError(file + ": nested deeper than " + std::to_string(kMaxJsonDepth) +
                             " levels");
}

// A string member, or the fallback when it is absent or not a string.
std::string stringOr(const Json& j, const char* key, const std::string& fallback) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace

// ---- LoadContext

void LoadContext::fail(const std::string& reason) const {
    throw SceneFileError(where() + ": " + reason);
}

// Joins the keys pushed so far, for example "a.json: /objects/0/rect". With nothing pushed the
// path is "/", so a message about the whole document still shows a place.
std::string LoadContext::where() const {
    std::string p;
    for (auto& k : path_) p += "/" + k;
    return file_ + ": " + (p.empty() ? "/" : p);
}

// The map is owned by allScopes_, while scopes_ holds only a pointer to it. popScope therefore
// closes a scope to new ids but keeps its map alive for references still waiting in pending_.
void LoadContext::pushScope() {
    allScopes_.push_back(std::make_unique<std::map<std::string, SceneObject*>>());
    scopes_.push_back(allScopes_.back().get());
}

// Ids must be unique within the innermost scope only. An inner scope may reuse an id of an outer
// one, and then hides it from references made inside.
void LoadContext::declare(const std::string& id, SceneObject* obj) {
    if (scopes_.empty()) pushScope();
    auto& scope = *scopes_.back();
    if (scope.count(id)) fail("the id \"" + id + "\" is used twice");
    scope[id] = obj;
}

void LoadContext::resolveLater(const std::string& id, std::function<void(SceneObject*)> set) {
    if (scopes_.empty()) pushScope();
    // The place and the list of open scopes are copied now, because both will have changed by the
    // time resolveAll runs. The scopes are copied as pointers, so ids declared in them later are
    // still found.
    pending_.push_back({id, where(), scopes_, std::move(set)});
}

void LoadContext::resolveAll() {
    for (auto& p : pending_) {
        SceneObject* found = nullptr;
        // Searches from the innermost scope outwards, so a template's own id wins over the same id
        // in the scene around it.
        for (auto it = p.scopes.rbegin(); it != p.scopes.rend() && !found; ++it) {
            auto f = (*it)->find(p.id);
            if (f != (*it)->end()) found = f->second;
        }
        if (!found)
            throw SceneFileError(p.where + ": no object with id \"" + p.id + "\" in this file");
        p.set(found);
    }
    pending_.clear();
}

// ---- AssetStore

AssetStore::AssetStore(std::string assetDir, std::string clipDir)
    : assetDir_(std::move(assetDir)), clipDir_(std::move(clipDir)) {}

AssetStore::~AssetStore() = default;

// Reads and parses a document once and then serves it from the cache. The reference stays good as
// the map grows, since each document sits in its own allocation. Callers that want to edit it must
// take a copy, as every later request gets the same one.
const Json& AssetStore::json(const std::string& relative) {
    auto it = json_.find(relative);
    if (it != json_.end()) return *it->second;
    std::string path = assetDir_ + "/" + relative;
    std::string why;
    auto bytes = readFile(path, kMaxSceneFileBytes, &why);
    if (!bytes) throw SceneFileError(relative + ": " + why);
    Json doc;
    try {
        doc = Json::parse(bytes->begin(), bytes->end());
    } catch (const Json::parse_error& e) {
        // The library's message names the line and column: "...] parse error at line 3, ...".
        std::string why = e.what();
        // Drops the bracketed exception tag at the front and keeps the readable part. A message
        // without "] " is left whole.
        if (auto at = why.find("] "); at != std::string::npos) why = why.substr(at + 2);
        throw SceneFileError(relative + ": not valid JSON: " + why);
    }
    checkDepth(doc, relative);
    // Stored only after parsing and the depth check have passed, so a document that failed is read
    // again on the next request.
    return *(json_[relative] = std::make_unique<Json>(std::move(doc)));
}

// An SVG is preferred over a PNG of the same name. The returned sprite carries just the name and
// path; the bytes read here serve the completeness check and are then dropped.
Sprite AssetStore::sprite(const std::string& name, const LoadContext& ctx) {
    for (const char* ext : {".svg", ".png"}) {
        std::string path = assetDir_ + "/art/" + name + ext;
        if (!fs::exists(path)) continue;
        if (std::string(ext) == ".svg" && !checkedArt_.count(path)) {
            std::string why;
            // One byte over the art's bound is enough for the check to say it is too large.
            auto bytes = readFile(path, kMaxSvgBytes + 1, &why);
            if (!bytes) ctx.fail("sprite \"" + name + "\": cannot read art/" + name + ext + ": " + why);
            std::string problem = svgProblem(std::string(bytes->begin(), bytes->end()));
            if (!problem.empty())
                ctx.fail("sprite \"" + name + "\": art/" + name + ext +
                         " is not a complete SVG: " + problem);
            // Remembered by path, so an SVG is read and checked once however many objects show it.
            // One that failed is not remembered and fails again when next asked for.
            checkedArt_.insert(path);
        }
        return {name, path};
    }
    ctx.fail("no sprite \"" + name + "\" (looked for art/" + name + ".svg and .png)");
}

// Clips are shared by name: every request for a name gets the same clip. The clip folder is
// searched before the assets' sounds/ folder, and .ogg before .wav in each, so a WAV in the clip
// folder wins over an Ogg in sounds/.
ClipPtr AssetStore::clip(const std::string& name, const LoadContext& ctx) {
    auto it = clips_.find(name);
    if (it != clips_.end()) return it->second;
    // The build's clips are Ogg Vorbis; a WAV of the same name serves where no Ogg is (a clip
    // dropped into sounds/ by hand, or a renderer's output not yet encoded).
    std::string path;
    for (const std::string& dir : {clipDir_, assetDir_ + "/sounds"}) {
        for (const char* ext : {".ogg", ".wav"})
            if (fs::exists(dir + "/" + name + ext)) {
                path = dir + "/" + name + ext;
                break;
            }
        if (!path.empty()) break;
    }
    // A clip announced to deferClips may have no file yet. It gets the path where its file is
    // expected, and loadPendingClip passes over it until that file exists.
    if (path.empty() && deferClips_ && clipsToCome_.count(name))
        path = clipDir_ + "/" + name + ".ogg";
    if (path.empty())
        ctx.fail("no sound clip \"" + name + "\" (looked for .ogg and .wav in " + clipDir_ +
                 " and sounds/)");
    if (deferClips_) {
        // The cache and the pending list share this one object. Filling it in later therefore
        // reaches everyone who was already given the clip, without handing out a new pointer.
        auto later = std::make_shared<SoundClip>();
        later->name = name;
        later->pending = true;
        pending_.push_back({later, path});
        return clips_[name] = later;
    }
    std::string error;
    ClipPtr c = loadClip(path, &error);
    if (!c) ctx.fail("sound clip \"" + name + "\": " + error);
    // A copy is made so that the clip can carry the name it was asked for by, which is also its
    // key in the cache.
    auto named = std::make_shared<SoundClip>(*c);
    named->name = name;
    return clips_[name] = named;
}

// Returns the cached tree for a name, building it on first use. The from context, when given, puts
// the place that asked in front of an error; without it the error is thrown as it stands.
SceneObject& AssetStore::templateObject(const std::string& name, const LoadContext* from) {
    // The cache is swapped only when no template is under construction. A nested request in the
    // middle of a build leaves it alone, so the outer build finishes first and the next outermost
    // request makes the change.
    if (templatesLanguage_ != languageGeneration() && building_.empty()) {
        for (auto& [n, t] : templates_) retired_.push_back(std::move(t));
        templates_.clear();
        templatesLanguage_ = languageGeneration();
    }
    auto it = templates_.find(name);
    if (it != templates_.end()) return *it->second;
    // Catches a template that leads back to itself through references. Such a template is not in
    // the cache yet, so without this check the build would start again and never end.
    for (auto& b : building_)
        if (b == name) {
            std::string msg = "the template \"" + name + "\" uses itself";
            if (from) from->fail(msg);
            throw SceneFileError(msg);
        }
    building_.push_back(name);
    // Each way out takes the name off building_ again. A name left behind would make a later
    // request report a cycle that is not there, and would also hold back the language check above.
    try {
        auto obj = SceneBuilder(*this).buildTemplate("templates/" + name + ".json");
        building_.pop_back();
        return *(templates_[name] = std::move(obj));
    } catch (const SceneFileError& e) {
        building_.pop_back();
        // Name the file and the place that asked for the template, not only the template.
        if (from) from->fail("template \"" + name + "\": " + e.what());
        throw;
    } catch (...) {
        building_.pop_back();
        throw;
    }
}

// Destroys the cached trees, so references handed out by templateObject must no longer be used.
// Retired trees are kept.
void AssetStore::clearTemplates() {
    templates_.clear();
}

// May be called more than once: the names add up, and deferral stays on. Clips loaded earlier
// remain as they are.
void AssetStore::deferClips(std::vector<std::string> toCome) {
    deferClips_ = true;
    clipsToCome_.insert(toCome.begin(), toCome.end());
}

bool AssetStore::loadPendingClip(const SoundClip* wanted) {
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [&](const PendingClip& p) { return p.clip.get() == wanted; });
    // Falls back to the oldest entry whose file exists, both when no clip was wanted and when the
    // wanted one is not pending or has no file yet.
    if (it == pending_.end() || !fs::exists(it->path))
        it = std::find_if(pending_.begin(), pending_.end(),
                          [](const PendingClip& p) { return fs::exists(p.path); });
    if (it == pending_.end()) return false;
    // Copied out first, because erase destroys the entry. The copy also keeps the clip alive while
    // it is being filled.
    const PendingClip p = *it;
    pending_.erase(it);
    std::string error;
    const ClipPtr read = loadClip(p.path, &error);
    SoundClip& clip = *p.clip;
    if (read) {
        clip.sampleRate = read->sampleRate;
        clip.channels = read->channels;
        clip.samples = read->samples;
    } else {
        log("sound clip \"" + clip.name + "\": " + error + "; it stays silent");
    }
    clip.pending = false;
    // True means that one entry left the list, even if its read failed. A caller can repeat until
    // false; entries whose files have not arrived then still count in pendingClips().
    return true;
}

// ---- SceneBuilder

namespace {

// Sets only the values that are named and leaves the rest of t as it was. "anchor" and "stretch"
// are short forms that write anchorMin and anchorMax, so when they stand beside those keys the one
// visited last wins.
void readTransform(const Json& r, Transform& t, LoadContext& ctx) {
    PathGuard g(ctx, "rect");
    if (!r.is_object()) ctx.fail("expected an object");
    for (auto& [k, v] : r.items()) {
        PathGuard f(ctx, k);
        if (k == "anchorMin")
            FieldCodec<Vec2>::read(v, t.anchorMin, ctx);
        else if (k == "anchorMax")
            FieldCodec<Vec2>::read(v, t.anchorMax, ctx);
        else if (k == "anchor") {
            FieldCodec<Vec2>::read(v, t.anchorMin, ctx);
            t.anchorMax = t.anchorMin;
        } else if (k == "stretch") {
            bool on = false;
            FieldCodec<bool>::read(v, on, ctx);
            // Stretching spans the anchors over the full range from 0 to 1 on both axes. A false
            // value changes nothing; it does not undo other anchors.
            if (on) t.anchorMin = {0, 0}, t.anchorMax = {1, 1};
        } else if (k == "pivot")
            FieldCodec<Vec2>::read(v, t.pivot, ctx);
        else if (k == "size")
            FieldCodec<Vec2>::read(v, t.sizeDelta, ctx);
        else if (k == "pos")
            FieldCodec<Vec2>::read(v, t.anchoredPosition, ctx);
        else if (k == "z")
            FieldCodec<float>::read(v, t.z, ctx);
        else
            ctx.fail(
                "unknown rect key (anchorMin, anchorMax, anchor, stretch, pivot, size, pos, z)");
    }
}

// Merges override into base: objects merge key by key, everything else replaces.
void mergeInto(Json& base, const Json& over) {
    // Arrays count as plain values and are replaced whole. Merging {"pos": [5, 5]} into {"pos":
    // [0, 0], "size": [10, 20]} gives pos [5, 5] and leaves size alone.
    if (!base.is_object() || !over.is_object()) {
        base = over;
        return;
    }
    for (auto& [k, v] : over.items()) {
        if (base.contains(k))
            mergeInto(base[k], v);
        else
            base[k] = v;
    }
}

// Follows child names through the JSON: for "panel/title" the head is "panel" and the rest
// "title", and an empty path means the node itself. The first child with a matching name is taken,
// with no return to a later sibling of that name. It sees children as written, so the inside of a
// template that a child itself uses cannot be reached.
Json* findNode(Json& node, const std::string& path) {
    if (path.empty()) return &node;
    std::string head = path.substr(0, path.find('/'));
    std::string rest = path.size() > head.size() ? path.substr(head.size() + 1) : "";
    if (!node.contains("children")) return nullptr;
    if (!node["children"].is_array()) return nullptr;
    for (auto& c : node["children"])
        if (c.is_object() && stringOr(c, "name", "") == head) return findNode(c, rest);
    return nullptr;
}

// Applies {"Type": {fields}} and object keys of one override entry to a node.
void applyOverride(Json& node, const Json& over, LoadContext& ctx) {
    if (!over.is_object()) ctx.fail("an override must be an object");
    for (auto& [k, v] : over.items()) {
        PathGuard g(ctx, k);
        if (k == "name" || k == "tag" || k == "active" || k == "scale" || k == "rotation" ||
            k == "id") {
            // These keys replace the old value outright. Their types are not checked here but when
            // buildObject reads the edited node.
            node[k] = v;
        } else if (k == "rect") {
            if (!node.contains("rect")) node["rect"] = Json::object();
            // Merged key by key, so an override that gives only "pos" keeps the template's size
            // and anchors.
            mergeInto(node["rect"], v);
        } else if (k == "children") {
            if (!v.is_array()) ctx.fail("expected an array");
            if (node.contains("children") && !node["children"].is_array())
                ctx.fail("the template's \"children\" is not an array");
            // Children are added after the template's own, never merged with them. To change an
            // existing child, its path is named in "overrides".
            for (auto& c : v) node["children"].push_back(c);
        } else {
            // Any other key is taken as a component type. Its fields go into the first component
            // of that type on the node, or a new component is added when there is none.
            if (!TypeRegistry::instance().find(k)) ctx.fail("unknown component type \"" + k + "\"");
            bool found = false;
            if (node.contains("components") && node["components"].is_array())
                for (auto& comp : node["components"])
                    if (comp.is_object() && stringOr(comp, "type", "") == k) {
                        mergeInto(comp, v);
                        found = true;
                        break;
                    }
            if (!found) {
                Json comp = v;
                // Written after the copy, so the key decides the type even if the fields held a
                // "type" of their own.
                comp["type"] = k;
                node["components"].push_back(comp);
            }
        }
    }
}

}  // namespace

namespace {
// Counts one level of object nesting while an object is built.
struct DepthGuard {
    // Templates used inside one another can nest objects deeper than any single document does, so
    // the JSON limit alone would not bound the recursion of buildObject.
    explicit DepthGuard(LoadContext& c) : ctx(c) {
        if (++ctx.depth() > kMaxObjectDepth)
            ctx.fail("objects nested deeper than " + std::to_string(kMaxObjectDepth));
    }
    ~DepthGuard() { --ctx.depth(); }
    LoadContext& ctx;
};
// Records a template used in place for as long as it is being built.
struct UseGuard {
    // The name is looked up before it is added. If a uses b and b uses a, the chain holds a and b
    // when a comes up again, and the message ends in "a -> b -> a".
    UseGuard(LoadContext& c, const std::string& name) : ctx(c) {
        auto& chain = ctx.useChain();
        if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
            std::string names;
            for (auto& n : chain) names += n + " -> ";
            ctx.fail("the template \"" + name + "\" uses itself: " + names + name);
        }
        chain.push_back(name);
    }
    ~UseGuard() { ctx.useChain().pop_back(); }
    LoadContext& ctx;
};
}  // namespace

// Builds one object and, through recursion, everything below it. A "use" entry is first turned
// into an ordinary node by copying the template's root and applying the entry's keys, and is then
// built by a second call. It thus takes two levels of the depth limit, one for the entry and one
// for the root.
std::unique_ptr<SceneObject> SceneBuilder::buildObject(const Json& nodeIn, LoadContext& ctx) {
    if (!nodeIn.is_object()) ctx.fail("expected an object");
    DepthGuard depth(ctx);
    if (nodeIn.contains("use")) {
        // A template used in place, with the use entry's own keys and overrides applied.
        if (!nodeIn["use"].is_string()) ctx.fail("\"use\" must be a template name");
        std::string name = nodeIn["use"].get<std::string>();
        UseGuard use(ctx, name);
        std::string rel = "templates/" + name + ".json";
        Json node;
        try {
            const Json& doc = assets_.json(rel);
            if (!doc.is_object() || !doc.contains("root"))
                ctx.fail("template " + rel + " has no \"root\"");
            // A copy, since the overrides below edit it and the cached document is shared by every
            // other use of the template.
            node = doc["root"];
        } catch (const SceneFileError& e) {
            // Thrown again through this context, so the message starts with the document and path
            // that asked for the template and then gives the cause.
            ctx.fail(std::string("template \"") + name + "\": " + e.what());
        }
        std::string outerId;
        for (auto& [k, v] : nodeIn.items()) {
            if (k == "use") continue;
            if (k == "overrides") {
                PathGuard g(ctx, "overrides");
                if (!v.is_object()) ctx.fail("expected {\"child/path\": {...}}");
                for (auto& [path, over] : v.items()) {
                    PathGuard p(ctx, path.empty() ? "\"\"" : path);
                    Json* target = findNode(node, path);
                    if (!target)
                        ctx.fail("the template \"" + name + "\" has no child \"" + path + "\"");
                    applyOverride(*target, over, ctx);
                }
            } else if (k == "id") {
                if (!v.is_string()) ctx.fail("\"id\" must be a string");
                outerId = v.get<std::string>();
            } else {
                // A key beside "use" works as an override of the template's root. It is wrapped in
                // a one-key object so that applyOverride can treat it like an entry with an empty
                // path.
                Json one = Json::object();
                one[k] = v;
                applyOverride(node, one, ctx);
            }
        }
        // The root's own id is dropped, so the object is known only by the id of the use entry.
        // That one is declared further down, once the template's scope is closed, and so belongs
        // to the surrounding scope.
        node.erase("id");
        // A fresh scope for each use lets the same template appear several times in a scene
        // without its inner ids clashing.
        ctx.pushScope();
        std::unique_ptr<SceneObject> obj;
        {
            PathGuard g(ctx, "(template " + name + ")");
            obj = buildObject(node, ctx);
        }
        ctx.popScope();
        if (!outerId.empty()) ctx.declare(outerId, obj.get());
        return obj;
    }

    // Checked before the object is made, because stringOr would quietly turn a name of the wrong
    // type into "Object".
    if (nodeIn.contains("name") && !nodeIn["name"].is_string()) {
        PathGuard g(ctx, "name");
        ctx.fail("expected a string");
    }
    auto obj = std::make_unique<SceneObject>(stringOr(nodeIn, "name", "Object"));
    for (auto& [k, v] : nodeIn.items()) {
        if (k == "name") {
            if (!v.is_string()) {
                PathGuard g(ctx, k);
                ctx.fail("expected a string");
            }
        } else if (k == "id") {
            PathGuard g(ctx, k);
            if (!v.is_string()) ctx.fail("expected a string");
            ctx.declare(v.get<std::string>(), obj.get());
        } else if (k == "tag") {
            PathGuard g(ctx, k);
            std::string t;
            FieldCodec<std::string>::read(v, t, ctx);
            obj->setTag(t);
        } else if (k == "active") {
            PathGuard g(ctx, k);
            bool a = true;
            FieldCodec<bool>::read(v, a, ctx);
            obj->active_ = a;
            obj->forgetActivity();
        } else if (k == "rect") {
            readTransform(v, obj->transform(), ctx);
        } else if (k == "scale") {
            PathGuard g(ctx, k);
            if (v.is_number()) {
                float s = v.get<float>();
                obj->transform().scale = {s, s, s};
            } else {
                FieldCodec<Vec3>::read(v, obj->transform().scale, ctx);
                // A scale of two values, such as [2, 3], ends with z at 1, whatever the codec left
                // there.
                if (v.size() == 2) obj->transform().scale.z = 1;
            }
        } else if (k == "rotation") {
            PathGuard g(ctx, k);
            FieldCodec<float>::read(v, obj->transform().rotation, ctx);
        } else if (k == "components") {
            PathGuard g(ctx, k);
            if (!v.is_array()) ctx.fail("expected an array of components");
            for (size_t i = 0; i < v.size(); ++i) {
                PathGuard ci(ctx, std::to_string(i));
                const Json& cj = v[i];
                if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                    ctx.fail("a component needs a \"type\"");
                std::string tn = cj["type"].get<std::string>();
                const ComponentType* type = TypeRegistry::instance().find(tn);
                if (!type) ctx.fail("unknown component type \"" + tn + "\"");
                std::unique_ptr<Component> c = type->make();
                // The object owns the component before its fields are read, so the readers work on
                // the instance that stays in the tree.
                Component& added = obj->attachQuietly(std::move(c));
                for (auto& [fk, fv] : cj.items()) {
                    if (fk == "type") continue;
                    PathGuard fg(ctx, fk);
                    if (fk == "enabled") {
                        bool e = true;
                        FieldCodec<bool>::read(fv, e, ctx);
                        added.setEnabled(e);
                        continue;
                    }
                    const FieldInfo* f = type->field(fk);
                    // An unknown field stops the load, so a misspelt name is reported and not
                    // silently ignored.
                    if (!f) ctx.fail(tn + " has no field \"" + fk + "\"");
                    f->read(added, fv, ctx);
                }
                // Called after the last field, so it sees the component with all its values from
                // the JSON in place.
                added.translateTexts();
            }
        } else if (k == "children") {
            PathGuard g(ctx, k);
            if (!v.is_array()) ctx.fail("expected an array of objects");
            for (size_t i = 0; i < v.size(); ++i) {
                PathGuard ci(ctx, std::to_string(i));
                // The child's whole subtree is built before it gets a parent, so code that runs
                // while it is being read cannot rely on parent_.
                auto child = buildObject(v[i], ctx);
                child->parent_ = obj.get();
                obj->children_.push_back(std::move(child));
                // Called last, when the child has its parent and its place in the list.
                obj->children_.back()->placedAnew();
            }
        } else {
            PathGuard g(ctx, k);
            ctx.fail(
                "unknown key (name, id, tag, active, rect, scale, rotation, components, "
                "children, use, overrides)");
        }
    }
    return obj;
}

std::vector<std::unique_ptr<SceneObject>> SceneBuilder::buildScene(const std::string& relative) {
    return buildScene(assets_.json(relative), relative);
}

std::vector<std::unique_ptr<SceneObject>> SceneBuilder::buildScene(const Json& doc,
                                                                   const std::string& name) {
    // A document passed in from memory has not been through AssetStore::json, so its depth is
    // checked here as well.
    checkDepth(doc, name);
    LoadContext ctx(name, assets_);
    ctx.pushScope();
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        ctx.fail("a scene file holds {\"objects\": [...]}");
    std::vector<std::unique_ptr<SceneObject>> roots;
    PathGuard g(ctx, "objects");
    for (size_t i = 0; i < doc["objects"].size(); ++i) {
        PathGuard ci(ctx, std::to_string(i));
        roots.push_back(buildObject(doc["objects"][i], ctx));
    }
    // Runs after the last root, so objects under one root can refer to those under any other. The
    // pointers it sets lead into the trees held by roots.
    ctx.resolveAll();
    return roots;
}

std::unique_ptr<SceneObject> SceneBuilder::buildTemplate(const std::string& relative) {
    const Json& doc = assets_.json(relative);
    // A context of its own means that the ids, depth and use chain of whoever asked are not seen
    // here. References must resolve within the template, and a cycle across such builds is caught
    // by building_ in templateObject.
    LoadContext ctx(relative, assets_);
    ctx.pushScope();
    if (!doc.is_object() || !doc.contains("root"))
        ctx.fail("a template file holds {\"root\": {...}}");
    std::unique_ptr<SceneObject> root;
    {
        PathGuard g(ctx, "root");
        root = buildObject(doc["root"], ctx);
    }
    ctx.resolveAll();
    return root;
}

}  // namespace platform
