// findObjectOfType answers from the engine's lists of holders; each answer must be the one a
// depth-first walk of the scene gives.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/core/engine.hpp"
#include "fixed_frame.hpp"

namespace {

using enginetest::kFrame;

// Empty types to search for. Derived is the one built on another of them, so a search for Base
// must return it as well.
struct Marker : engine::BehaviourOf<Marker> {};
struct Base : engine::BehaviourOf<Base> {};
struct Derived : engine::ComponentOf<Derived, Base> {};
struct Other : engine::BehaviourOf<Other> {};

// The walk: depth-first from each root, skipping inactive objects and what is under them.
template <class T>
T* walk(const engine::Engine& e) {
    // Roots are tried in scene order, and the first hit ends the walk.
    for (engine::Transform* r : e.roots())
        if (auto* t = r->gameObject().getComponentInChildren<T>(false)) return t;
    return nullptr;
}

// Compares addresses, so finding a different holder of the same type fails too; the text names the
// step in the message.
template <class T>
void expectAsWalk(const engine::Engine& e, const char* when) {
    EXPECT_EQ(e.findObjectOfType<T>(), walk<T>(e)) << when;
}

TEST(FindObjectOfType, TheFirstInSceneOrderNotInOrderOfAdding) {
    engine::Engine e;
    auto& a = e.createObject("a");
    auto& b = e.createObject("b");
    auto& late = b.addComponent<Marker>();
    // Asked before the child exists, so the later answers must change as holders are added ahead
    // of this one.
    EXPECT_EQ(e.findObjectOfType<Marker>(), &late);
    // Added later, but under the first root: met first.
    auto& child = e.createObject("child", &a);
    auto& early = child.addComponent<Marker>();
    EXPECT_EQ(e.findObjectOfType<Marker>(), &early);
    // A parent comes before its children.
    auto& onA = a.addComponent<Marker>();
    EXPECT_EQ(e.findObjectOfType<Marker>(), &onA);
    expectAsWalk<Marker>(e, "three holders");
}

TEST(FindObjectOfType, TheFirstMatchingComponentOfTheObjectAndDerivedTypes) {
    engine::Engine e;
    auto& o = e.createObject("o");
    // A component that does not match comes first on the object and must be passed over.
    o.addComponent<Other>();
    auto& derived = o.addComponent<Derived>();
    o.addComponent<Base>();
    // Derived was added before the plain Base, so it is the first component that is a Base.
    EXPECT_EQ(e.findObjectOfType<Base>(), &derived);
    EXPECT_EQ(e.findObjectOfType<Derived>(), &derived);
    EXPECT_EQ(e.findObjectOfType<Marker>(), nullptr);
}

TEST(FindObjectOfType, ObjectsSwitchedOffAndOn) {
    engine::Engine e;
    auto& first = e.createObject("first");
    auto& inner = e.createObject("inner", &first);
    auto& m1 = inner.addComponent<Marker>();
    auto& second = e.createObject("second");
    auto& m2 = second.addComponent<Marker>();
    EXPECT_EQ(e.findObjectOfType<Marker>(), &m1);
    first.setActive(false);  // the parent hides its child
    EXPECT_EQ(e.findObjectOfType<Marker>(), &m2);
    // The inner object's own switch goes off while its parent is off, so turning the parent back
    // on does not bring it back.
    inner.setActive(false);
    first.setActive(true);
    EXPECT_EQ(e.findObjectOfType<Marker>(), &m2);
    inner.setActive(true);
    // Both switches are on again, and the first root's child comes before the second root.
    EXPECT_EQ(e.findObjectOfType<Marker>(), &m1);
    // A disabled behaviour on an active object still counts.
    m1.setEnabled(false);
    EXPECT_EQ(e.findObjectOfType<Marker>(), &m1);
    second.setActive(false);
    inner.setActive(false);
    // Both holders still exist, but each is now on an inactive object.
    EXPECT_EQ(e.findObjectOfType<Marker>(), nullptr);
}

TEST(FindObjectOfType, DestroyedObjectsCountUntilTheFrameEnds) {
    engine::Engine e;
    auto& first = e.createObject("first");
    auto& m1 = e.createObject("child", &first).addComponent<Marker>();
    auto& m2 = e.createObject("second").addComponent<Marker>();
    EXPECT_EQ(e.findObjectOfType<Marker>(), &m1);
    // Destroying the parent takes the child with it, but only when the step ends the frame; until
    // then the child's marker is still the answer.
    e.destroy(first);
    EXPECT_EQ(e.findObjectOfType<Marker>(), &m1);
    e.step(kFrame);
    EXPECT_EQ(e.findObjectOfType<Marker>(), &m2);
    e.destroy(m2.gameObject());
    e.step(kFrame);
    EXPECT_EQ(e.findObjectOfType<Marker>(), nullptr);
    // The list has just run empty; a new holder must still get into it.
    auto& m3 = e.createObject("third").addComponent<Marker>();
    EXPECT_EQ(e.findObjectOfType<Marker>(), &m3);
}

TEST(FindObjectOfType, ReparentedObjects) {
    engine::Engine e;
    auto& a = e.createObject("a");
    auto& b = e.createObject("b");
    auto& off = e.createObject("off");
    off.setActive(false);
    auto& m = e.createObject("m", &b).addComponent<Marker>();
    auto& n = e.createObject("n").addComponent<Marker>();
    EXPECT_EQ(e.findObjectOfType<Marker>(), &m);
    // Moving under an inactive parent hides the marker although its own object is switched on.
    m.transform().setParent(&off.transform());
    EXPECT_EQ(e.findObjectOfType<Marker>(), &n);
    // Back under an active parent, and a is the first root, so it comes before n again.
    m.transform().setParent(&a.transform());
    EXPECT_EQ(e.findObjectOfType<Marker>(), &m);
    // To the root: now the last root, after n.
    m.transform().setParent(nullptr);
    EXPECT_EQ(e.findObjectOfType<Marker>(), &n);
    // A parent is met before its child, so m wins although n was the earlier root a moment ago.
    n.transform().setParent(&m.transform());
    EXPECT_EQ(e.findObjectOfType<Marker>(), &m);
}

// Asks both ways from inside a switch-off: the parent reads inactive, its children still active.
struct Asker : engine::BehaviourOf<Asker> {
    std::vector<Marker*> found, walked;
    void onDisable() override {
        // Both questions are asked at the same moment of the switch-off, so the two lists can be
        // compared entry by entry.
        found.push_back(engine().findObjectOfType<Marker>());
        walked.push_back(walk<Marker>(engine()));
    }
};

TEST(FindObjectOfType, AsTheWalkFromInsideASwitchOff) {
    engine::Engine e;
    auto& parent = e.createObject("parent");
    auto& asker = parent.addComponent<Asker>();
    auto& child = e.createObject("child", &parent);
    child.addComponent<Marker>();
    auto& later = e.createObject("later").addComponent<Marker>();
    EXPECT_EQ(e.findObjectOfType<Marker>(), child.getComponent<Marker>());
    parent.setActive(false);
    // One switch-off gives one entry, and the checks below need it to be there.
    ASSERT_EQ(asker.found.size(), 1u);
    EXPECT_EQ(asker.found, asker.walked);
    // The walk skips everything under the inactive parent, so the answer is the marker on the
    // later root. A list that looked only at the child's own state would give the child's.
    EXPECT_EQ(asker.found.front(), &later);
}

TEST(FindObjectOfType, ListsMadeAfterTheSceneAgreeWithTheWalk) {
    engine::Engine e;
    {
        engine::Engine::BuildScope scope(e);
        auto& root = e.createObject("root");
        auto& hidden = e.createObject("hidden", &root);
        hidden.addComponent<Marker>();
        // This marker comes first in scene order but is switched off, so the answer must be the
        // one on "other".
        hidden.setActive(false);
        e.createObject("shown", &root).addComponent<Derived>();
        e.createObject("other").addComponent<Marker>();
    }
    // The first calls for these types come after their objects exist.
    expectAsWalk<Marker>(e, "marker");
    // No plain Base is in the scene; the Derived on "shown" must answer for both types.
    expectAsWalk<Base>(e, "base");
    expectAsWalk<Derived>(e, "derived");
    EXPECT_EQ(e.findObjectOfType<Marker>(), e.find("other")->getComponent<Marker>());
}

// Random edits of a scene; after each one the lists answer as the walk does.
TEST(FindObjectOfType, AgreesWithTheWalkThroughRandomEdits) {
    engine::Engine e;
    // A fixed seed repeats the same edits on each run with the same standard library; the
    // distributions may give other numbers with another one.
    std::mt19937 random(20240611);
    std::vector<engine::GameObject*> objects;
    auto pick = [&]() -> engine::GameObject* {
        // Null while no object exists, which is why each edit below tests its object first.
        if (objects.empty()) return nullptr;
        return objects[std::uniform_int_distribution<size_t>(0, objects.size() - 1)(random)];
    };
    expectAsWalk<Marker>(e, "empty");
    for (int i = 0; i < 3000; ++i) {
        // Ten outcomes for eight cases: 8 and 9 change nothing, yet the answers are still
        // compared.
        const int what = std::uniform_int_distribution<int>(0, 9)(random);
        engine::GameObject* o = pick();
        switch (what) {
            case 0:
            // Case 0 makes a child of the picked object, or a root if there is none; case 1 makes
            // a root.
            case 1: objects.push_back(&e.createObject("o", what == 0 ? o : nullptr)); break;
            case 2:
                if (o) o->addComponent<Marker>();
                break;
            case 3:
                if (o) o->addComponent<Derived>();
                break;
            case 4:
                if (o) o->setActive(!o->activeSelf());
                break;
            case 5:
                // An object is not put under itself or under one waiting to be destroyed; in those
                // cases it goes to the root instead.
                if (engine::GameObject* p = pick(); o)
                    o->transform().setParent(p && p != o && !p->destroyPending() ? &p->transform() : nullptr);
                break;
            case 6:
                // The pointer stays in the list, as the object lives on until the next step. Later
                // edits may therefore pick objects already marked for destruction.
                if (o) e.destroy(*o);
                break;
            case 7:
                // A step comes about once in 50 edits (one case in ten, one turn in five), so
                // marked objects stay in the scene through many comparisons.
                if (i % 5 == 0) {
                    e.step(kFrame);
                    // The step may have freed listed objects and their children. The old pointers
                    // are only compared with the addresses of live objects, never followed.
                    std::erase_if(objects, [&](engine::GameObject* x) {
                        bool live = false;
                        e.forEachObject([&](engine::GameObject& y) { live = live || &y == x; });
                        return !live;
                    });
                }
                break;
            default: break;
        }
        // Expectations do not stop the test, so this ends it after the first mismatch instead of
        // repeating the failure for the remaining edits.
        if (::testing::Test::HasFailure()) break;
        expectAsWalk<Marker>(e, "marker");
        expectAsWalk<Base>(e, "base");
        expectAsWalk<Derived>(e, "derived");
    }
}

}  // namespace
