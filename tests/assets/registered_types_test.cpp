// Every registered component type describes each of its members, and copies carry every field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/game.h"
#include "engine/core/build_paths.h"
#include "support/stage_lookups.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// Rounds n up to a multiple of a, which must not be zero: 13 with 8 gives 20 / 8 * 8 = 16, while
// 16 stays 16.
size_t alignUp(size_t n, size_t a) {
    return (n + a - 1) / a * a;
}

// Bytes that constructing a t writes, on storage filled with fill: a member has a constructor or
// an initialiser, padding is left alone.
std::vector<bool> written(const ComponentType& t, unsigned char fill) {
    // The spare t.align bytes leave room for std::align to move the start forward to an aligned
    // address and still fit t.size.
    std::vector<unsigned char> raw(t.size + t.align);
    void* at = raw.data();
    size_t space = raw.size();
    std::align(t.align, t.size, at, space);
    std::memset(at, fill, t.size);
    Component* c = t.construct(at);
    std::vector<bool> out(t.size);
    // A byte that the constructor sets to the fill value itself looks untouched. The caller
    // therefore runs this with two different fills, and a byte can't equal both.
    for (size_t i = 0; i < t.size; ++i) out[i] = static_cast<unsigned char*>(at)[i] != fill;
    // Only the destructor is called; the memory belongs to raw, so a delete would be wrong.
    c->~Component();
    return out;
}

// The bytes of t's class that no field or state covers, beyond padding; "" when there are none.
std::string undescribed(const ComponentType& t) {
    // Finds gaps in two passes: first by comparing where described members begin and end, then, if
    // that finds nothing, by looking at which undescribed bytes the constructor writes.
    std::unique_ptr<Component> c = t.make();
    // The cast to void gives the start of the complete object, whatever the position of its
    // Component base, so the offsets below match t.size.
    const char* base = static_cast<const char*>(dynamic_cast<const void*>(c.get()));
    struct Span {
        size_t begin, end, align;
        std::string name;
    };
    std::vector<Span> spans;
    for (auto* list : {&t.fields, &t.states})
        for (auto& f : *list) {
            size_t at = static_cast<const char*>(f.address(*c)) - base;
            spans.push_back({at, at + f.size, f.align, f.name});
        }
    // Fields and states come from two lists in any order, while the walk below needs them by
    // address.
    std::sort(spans.begin(), spans.end(), [](auto& a, auto& b) { return a.begin < b.begin; });
    std::string out;
    // Members of the component base are not described per type, so the walk begins where the base
    // ends.
    size_t end = ComponentType::componentBaseEnd();
    std::string after = "the component base";
    // With end at 13, a member aligned to 4 must begin at 16. If it begins at 20, bytes 13..20 are
    // reported, since an undescribed member may lie there.
    for (auto& s : spans) {
        // A member may begin only where the previous one ends, rounded up to its alignment.
        if (s.begin < end)
            out += " \"" + s.name + "\" overlaps " + after + ";";
        else if (s.begin != alignUp(end, s.align))
            out += " bytes " + std::to_string(end) + ".." + std::to_string(s.begin) + " after " +
                   after + ";";
        // The larger end is kept, as an overlapping member can end before the one it overlaps.
        end = std::max(end, s.end);
        after = "\"" + s.name + "\"";
    }
    // The same rule for the tail: the last member's end, rounded up to the class's alignment, must
    // be the class's size.
    if (alignUp(end, t.align) != t.size)
        out += " bytes " + std::to_string(end) + ".." + std::to_string(t.size) + " after " + after +
               ";";
    if (!out.empty()) return out;
    // A member small enough to sit where padding could be shows by what its initialiser writes.
    std::vector<bool> covered(t.size);
    for (size_t i = 0; i < ComponentType::componentBaseEnd(); ++i) covered[i] = true;
    for (auto& s : spans)
        for (size_t i = s.begin; i < s.end; ++i) covered[i] = true;
    // A bool between a described bool and an int fits where padding would be, so the first pass
    // accepts the layout. Its initialiser writes the byte, though, and padding is left as filled.
    std::vector<bool> a = written(t, 0xa5), b = written(t, 0x5a);
    for (size_t i = 0; i < t.size; ++i)
        if (!covered[i] && (a[i] || b[i])) {
            // Neighbouring bytes are joined into one reported range. Byte j itself is known not to
            // belong to it, so the loop's own ++i may skip it.
            size_t j = i;
            while (j < t.size && !covered[j] && (a[j] || b[j])) ++j;
            out += " bytes " + std::to_string(i) + ".." + std::to_string(j) +
                   " are set by the "
                   "constructor;";
            i = j;
        }
    return out;
}

TEST(RegisteredTypes, EveryMemberIsAFieldOrRunTimeState) {
    echoband::registerGameComponents();
    std::string problems;
    for (auto& name : TypeRegistry::instance().names()) {
        const ComponentType& t = *TypeRegistry::instance().find(name);
        std::string gap = undescribed(t);
        // Gaps are gathered over all types, so a single failure names each type that has one.
        if (!gap.empty()) problems += "\n  " + name + ":" + gap;
    }
    EXPECT_EQ(problems, "") << "members missing from their type's description (ECHO_FIELD or "
                               "ECHO_STATE):"
                            << problems;
}

TEST(RegisteredTypes, ACopyOfEveryShippedTemplateHoldsEveryFieldOfTheOriginal) {
    echoband::registerGameComponents();
    Stage stage;
    std::string root = std::string(platform::buildAssetDir()) + "/templates";
    int compared = 0;
    for (auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".json") continue;
        // The template's name is its path below the folder without the extension, so a file
        // drums/kit.json would be looked up as drums/kit.
        std::string name = fs::relative(entry.path(), root).replace_extension().string();
        const SceneObject& original = stage.runtime().assets().templateObject(name);
        SceneObject& copy = stage.runtime().instantiate(original);
        std::vector<const SceneObject*> from, to;
        // The cast is there only because visit isn't const; the lambda stores pointers and changes
        // nothing.
        const_cast<SceneObject&>(original).visit([&](SceneObject& o) { from.push_back(&o); });
        copy.visit([&](SceneObject& o) { to.push_back(&o); });
        // Original and copy are paired by position in the visit, so the sizes must agree before
        // the lists are indexed. The component counts below are checked for the same reason.
        ASSERT_EQ(from.size(), to.size()) << name;
        for (size_t i = 0; i < from.size(); ++i) {
            ASSERT_EQ(from[i]->components().size(), to[i]->components().size()) << name;
            for (size_t k = 0; k < from[i]->components().size(); ++k) {
                const Component& a = *from[i]->components()[k];
                const Component& b = *to[i]->components()[k];
                // typeid on a reference to a polymorphic object gives its actual class, so the
                // fields are those of the derived component.
                const ComponentType* t = TypeRegistry::instance().of(typeid(a));
                ASSERT_NE(t, nullptr);
                // A field without a same function can't be compared and is skipped; the final
                // count makes sure that some were.
                for (auto& f : t->fields)
                    if (f.same) {
                        ++compared;
                        EXPECT_TRUE(f.same(a, b))
                            << name << ": " << from[i]->path() << " " << t->name << "." << f.name;
                    }
            }
        }
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
