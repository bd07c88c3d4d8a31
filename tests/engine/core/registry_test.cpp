// Registration: a type describes itself once; a second, different registration is an error.
#include <gtest/gtest.h>

#include <stdexcept>

#include "probe.h"

namespace test {
namespace {

class Described : public Component {
public:
    int count = 0;
    std::string label;
    int seen = 0;
    void Bump() { ++count; }
    // A template, so that any describer offering these calls can be passed in. The fields are
    // listed in the order written here.
    static void describe(auto& d) {
        d.name("Described");
        ECHO_FIELD(d, count);
        ECHO_FIELD(d, label);
        ECHO_OPERATION(d, Bump);
        // A state is listed apart from the fields, so it does not count towards the two fields
        // expected below.
        ECHO_STATE(d, seen);
    }
};

// Has nothing of its own; it serves as a different type that asks for a name already taken.
class Other : public Component {};
// Has no describe, so it is registered through the chained calls.
class Legacy : public Component {
public:
    float speed = 0;
    void Go() {}
};

TEST(Registry, ADescriptionNamesEachMemberOnceAndRegistersOnce) {
    registerTypes<Described>();
    registerTypes<Described>();  // the folder list may run again
    const ComponentType* t = TypeRegistry::instance().find("Described");
    ASSERT_NE(t, nullptr);
    // Still two after registering twice: the second call must not append the same members again.
    ASSERT_EQ(t->fields.size(), 2u);
    EXPECT_EQ(t->fields[0].name, "count");
    EXPECT_EQ(t->fields[1].name, "label");
    ASSERT_EQ(t->states.size(), 1u);
    EXPECT_EQ(t->states[0].name, "seen");
    ASSERT_NE(t->operation("Bump"), nullptr);
    Described d;
    // An operation is called with the component to act on and its arguments, so a plain local
    // object is enough and no scene is needed.
    t->operation("Bump")->call(d, {});
    EXPECT_EQ(d.count, 1);
}

// A derived component describes its base's members and operations through the base's own form.
class Louder : public Described {
public:
    float gain = 1;
    // The base's description sets the name "Described" first, and the name given after it takes
    // its place. In the reverse order the base's name would win.
    static void describe(auto& d) {
        Described::describe(d);
        d.name("Louder");
        ECHO_FIELD(d, gain);
    }
};

TEST(Registry, ADerivedTypeTakesItsBasesDescription) {
    registerTypes<Louder>();
    const ComponentType* t = TypeRegistry::instance().find("Louder");
    ASSERT_NE(t, nullptr);
    // Two fields come from the base and one, gain, is added.
    EXPECT_EQ(t->fields.size(), 3u);
    Louder l;
    t->operation("Bump")->call(l, {});
    EXPECT_EQ(l.count, 1);
}

// One name stands for one type, and one type has one name. The last check shows that a refused
// registration leaves no entry behind.
TEST(Registry, ASecondRegistrationUnderATakenNameOrASecondNameIsAnError) {
    registerTypes<Described>();
    EXPECT_THROW(registerComponent<Other>("Described"), std::logic_error);
    EXPECT_THROW(registerComponent<Described>("AlsoDescribed"), std::logic_error);
    EXPECT_EQ(TypeRegistry::instance().find("AlsoDescribed"), nullptr);
}

TEST(Registry, TheOlderFormMayRepeatItsDescriptionButNotChangeIt) {
    registerComponent<Legacy>("Legacy").field("speed", &Legacy::speed).operation("Go", &Legacy::Go);
    EXPECT_NO_THROW(registerComponent<Legacy>("Legacy")
                        .field("speed", &Legacy::speed)
                        .operation("Go", &Legacy::Go));
    // Each of the next two statements gives only one of the two members. What it gives is right,
    // but leaving out the rest already counts as a different description.
    EXPECT_THROW(registerComponent<Legacy>("Legacy").operation("Go", &Legacy::Go),
                 std::logic_error);
    EXPECT_THROW(registerComponent<Legacy>("Legacy").field("speed", &Legacy::speed),
                 std::logic_error);
    // The same description also holds against a described type.
    registerTypes<Described>();
    // The chain has to repeat all four members, the state included, in the order in which describe
    // lists them.
    EXPECT_NO_THROW(registerComponent<Described>("Described")
                        .field("count", &Described::count)
                        .field("label", &Described::label)
                        .operation("Bump", &Described::Bump)
                        .state("seen", &Described::seen));
}

}  // namespace
}  // namespace test
