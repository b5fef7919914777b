/*
 * Checks meshes, renderer bounds, materials, text blocks, cameras and matrices against values that
 * can be worked out by hand. The scene tests build their own engine, add components to objects in
 * it and then read results through the references that addComponent returned, so the engine has to
 * stay in scope as long as those references. The mesh and matrix tests need no engine. Exact
 * comparison is used where the expected numbers come out without rounding, and a tolerance where
 * rotation, projection or text measuring is involved.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/matrix.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/primitives.hpp"
#include "engine/render/text_mesh.hpp"

namespace {

using engine::Bounds;
using engine::Vector3;

// Compares per component, so a failure names the axis that is off. The default tolerance leaves
// room for the float rounding of a rotation or a matrix product.
void expectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The billboard quad: origin at its bottom-left corner, both triangles facing -z.
std::shared_ptr<engine::Mesh> adQuad(float w, float h) {
    auto m = std::make_shared<engine::Mesh>();
    m->setVertices({{0, 0, 0}, {w, 0, 0}, {0, h, 0}, {w, h, 0}});
    // The vertices must be set before this call, because setTriangles is expected to refuse an
    // index that has no vertex. The winding gives the facing: for 0, 2, 1 the edges are (0, h, 0)
    // and (w, 0, 0), and their cross product is (0, 0, -w*h), which points to -z.
    EXPECT_TRUE(m->setTriangles({0, 2, 1, 2, 3, 1}));
    m->setNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    m->setUV({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    return m;
}

// Puts the mesh in a MeshFilter and the renderer on the same object, which is how the renderer
// finds what to measure. The returned reference belongs to the object, so it must not be used
// after the object is gone.
engine::MeshRenderer& addMesh(engine::GameObject& o, std::shared_ptr<engine::Mesh> mesh) {
    o.addComponent<engine::MeshFilter>().mesh = std::move(mesh);
    return o.addComponent<engine::MeshRenderer>();
}

TEST(Mesh, BoundsFollowTheVertices) {
    auto m = adQuad(3, 2);
    EXPECT_EQ(m->bounds(), (Bounds{{0, 0, 0}, {3, 2, 0}}));
    m->clear();
    // Clearing has to reset the box as well as the vertices; a stale box would still read 3 by 2.
    EXPECT_EQ(m->bounds(), Bounds{});
}

TEST(Mesh, RefusesTrianglesOutsideTheVertices) {
    auto m = adQuad(1, 1);
    const auto before = m->triangles();
    // Four vertices allow the indices 0 to 3, so 4 is the first one out of range. The next call
    // fails for another reason: two indices do not make a whole triangle.
    EXPECT_FALSE(m->setTriangles({0, 1, 4}));
    EXPECT_FALSE(m->setTriangles({0, 1}));
    // A refused call must leave the earlier list whole, not half replaced.
    EXPECT_EQ(m->triangles(), before);
}

TEST(Mesh, ClockwiseFrontFacesGiveTheQuadsNormals) {
    // Recomputed normals point to the side the triangles face: -z for the billboard quad.
    auto m = adQuad(3, 2);
    // Overwrites the normals adQuad supplied with ones derived from the winding, so the loop below
    // tests the calculation.
    m->recalculateNormals();
    for (const Vector3& n : m->normals()) expectNear(n, {0, 0, -1});
}

TEST(Mesh, PrimitivesFaceOutward) {
    for (const auto& mesh : {engine::primitives::cube({2, 1, 3}), engine::primitives::cylinder(0.4f, 0.3f, 12),
                             engine::primitives::plane(4, 4), engine::primitives::quad(1, 1)}) {
        const auto& v = mesh->vertices();
        const auto& t = mesh->triangles();
        const Vector3 centre = mesh->bounds().center();
        for (size_t i = 0; i < t.size(); i += 3) {
            const Vector3 a = v[static_cast<size_t>(t[i])], b = v[static_cast<size_t>(t[i + 1])],
                          c = v[static_cast<size_t>(t[i + 2])];
            // With this engine's winding the cross product of the two edges from the first corner
            // points out of the visible side. Its length is twice the triangle's area, so a
            // degenerate triangle gives 0 and fails the strict comparison below.
            const Vector3 face = Vector3::cross(b - a, c - a);
            const Vector3 given = mesh->normals()[static_cast<size_t>(t[i])];
            EXPECT_GT(Vector3::dot(face, given), 0) << mesh->name << " triangle " << i / 3;
            // The direction from the box centre to the triangle's middle shows which way is
            // outward. A flat shape can't be tested so: that direction lies in its own surface and
            // the dot product would be 0.
            if (mesh->name == "Cube") {
                EXPECT_GT(Vector3::dot(face, (a + b + c) / 3 - centre), 0);
            }
        }
    }
}

TEST(MeshRenderer, BoundsOfAQuadAtTheOrigin) {
    engine::Engine e;
    auto& o = e.createObject("billboard");
    const auto& r = addMesh(o, adQuad(3, 2));
    EXPECT_EQ(r.bounds(), (Bounds{{0, 0, 0}, {3, 2, 0}}));
}

TEST(MeshRenderer, BoundsAreTheWorldBoxOfTheMovedMesh) {
    engine::Engine e;
    auto& parent = e.createObject("stand");
    parent.transform().setLocalPosition({10, 0, 5});
    parent.transform().setLocalScale({2, 2, 2});
    auto& o = e.createObject("billboard", &parent);
    o.transform().setLocalEulerAngles({0, 90, 0});
    // The far corner (3, 2, 0) is scaled to (6, 4, 0), turned to (0, 4, -6) and moved by the
    // parent to (10, 4, -1). The origin corner lands on (10, 0, 5). The z order has swapped, so
    // min and max must be taken again after the transform, not carried over from the local box.
    const auto& r = addMesh(o, adQuad(3, 2));
    // Turned right by 90 degrees, the quad's x axis runs along world -z; scaled by 2.
    const Bounds b = r.bounds();
    expectNear(b.min, {10, 0, -1});
    expectNear(b.max, {10, 4, 5});
}

TEST(MeshRenderer, WithoutAMeshTheBoundsSitAtTheObject) {
    engine::Engine e;
    auto& o = e.createObject("empty");
    o.transform().setPosition({1, 2, 3});
    // No MeshFilter is added, so there is nothing to measure. The box collapses to the object's
    // position instead of the world origin, where a default Bounds would put it.
    const auto& r = o.addComponent<engine::MeshRenderer>();
    EXPECT_EQ(r.bounds(), (Bounds{{1, 2, 3}, {1, 2, 3}}));
}

TEST(MeshRenderer, MaterialCopyIsPerObjectSharedMaterialIsShared) {
    engine::Engine e;
    auto shared = std::make_shared<engine::Material>("v_Default");
    auto& a = e.createObject("a").addComponent<engine::MeshRenderer>();
    auto& b = e.createObject("b").addComponent<engine::MeshRenderer>();
    a.setSharedMaterial(shared);
    b.setSharedMaterial(shared);

    // The first call copies the shared material and makes the copy this renderer's own; later
    // calls return that same copy. From here on sharedMaterial() on this renderer gives the copy
    // too, which is why the texture set through `own` shows up there while `shared` stays without
    // one.
    engine::Material& own = a.material();
    EXPECT_NE(&own, shared.get());
    EXPECT_EQ(&a.material(), &own);
    EXPECT_EQ(own.name, "v_Default");
    auto texture = std::make_shared<engine::Texture>(2, 2);
    own.setMainTexture(texture);
    own.setTexture(engine::Material::kEmissionMap, texture);
    EXPECT_EQ(a.sharedMaterial()->mainTexture(), texture);
    EXPECT_EQ(shared->mainTexture(), nullptr);
    EXPECT_EQ(b.sharedMaterial(), shared);

    // A change to the shared material after the copy was made reaches the renderer that still uses
    // it, but not the one with its own copy, which keeps the white it was copied with.
    shared->color = {1, 0, 0, 1};
    EXPECT_EQ(b.sharedMaterial()->color, (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(a.material().color, engine::Color::white());
}

TEST(MeshRenderer, ACloneMakesItsOwnCopyOnFirstUse) {
    engine::Engine e;
    auto& o = e.createObject("a");
    auto& r = addMesh(o, adQuad(1, 1));
    r.setSharedMaterial(std::make_shared<engine::Material>("m"));
    // Gives the original renderer its own copy before cloning, so the clone starts out pointing at
    // a material that already belongs to another object.
    engine::Material& original = r.material();
    auto& copy = e.instantiate(o);
    auto* cr = copy.getComponent<engine::MeshRenderer>();
    EXPECT_EQ(cr->sharedMaterial().get(), &original);
    // The renderer can't take "already copied" over from its source: if it did, editing the
    // clone's material would change the original's as well.
    EXPECT_NE(&cr->material(), &original);
}

TEST(TextMesh, EmptyTextHasEmptyBoundsAtTheObject) {
    engine::Engine e;
    auto& o = e.createObject("text");
    o.transform().setPosition({1.5f, 0, 0});
    auto& t = o.addComponent<engine::TextMesh>();
    // Neither the size nor the anchor may shift or widen the box, since there are no glyphs for
    // them to act on.
    t.characterSize = 0.5f;
    t.anchor = engine::TextAnchor::MiddleCenter;
    EXPECT_EQ(t.bounds(), (Bounds{{1.5f, 0, 0}, {1.5f, 0, 0}}));
}

TEST(TextMesh, BlockSitsByItsAnchor) {
    engine::Engine e;
    auto& t = e.createObject("text").addComponent<engine::TextMesh>();
    t.characterSize = 0.5f;
    t.text = "Ad";
    t.anchor = engine::TextAnchor::MiddleCenter;
    // Kept by value, because the anchor changes below and bounds() is then asked again. One line
    // at characterSize 0.5 is 0.5 high, and centring puts half of that on either side of the
    // object.
    const Bounds centred = t.bounds();
    EXPECT_NEAR(centred.center().x, 0, 1e-5f);
    EXPECT_NEAR(centred.center().y, 0, 1e-5f);
    EXPECT_FLOAT_EQ(centred.size().y, 0.5f);
    t.anchor = engine::TextAnchor::LowerLeft;
    EXPECT_NEAR(t.bounds().min.x, 0, 1e-6f);
    EXPECT_NEAR(t.bounds().min.y, 0, 1e-6f);
}

TEST(Camera, ProjectsWhatItLooksAtToTheViewportCentre) {
    engine::Engine e;
    auto& o = e.createObject("cam");
    o.transform().setPosition({0, 5, -10});
    o.transform().lookAt({0, 0, 0});
    auto& cam = o.addComponent<engine::Camera>();
    // The looked-at point is in the middle whatever the aspect is. The z of the result is a
    // distance in world units along the view, here the length of (0, -5, 10), the square root of
    // 125 or about 11.18.
    const Vector3 centre = cam.worldToViewportPoint({0, 0, 0}, 16.0f / 9.0f);
    EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.z, std::sqrt(125.0f), 1e-3f);
    // x right and y up on the screen, as the viewer sees them.
    EXPECT_GT(cam.worldToViewportPoint({1, 0, 0}, 1).x, 0.5f);
    EXPECT_GT(cam.worldToViewportPoint({0, 1, 0}, 1).y, 0.5f);
    // A point behind the camera gets a negative z, so callers have to check z before they trust x
    // and y.
    EXPECT_LT(cam.worldToViewportPoint({0, 0, -20}, 1).z, 0);
}

TEST(Camera, AViewportPointsRayRunsThroughWhatShowsThere) {
    engine::Engine e;
    auto& o = e.createObject("cam");
    o.transform().setPosition({1, 2, -3});
    o.transform().setEulerAngles({10, 30, 0});
    auto& cam = o.addComponent<engine::Camera>();
    // The two projections build rays differently: in perspective they spread from the eye, in
    // orthographic they run parallel from different origins. The round trip below has to hold for
    // both.
    for (bool orthographic : {false, true}) {
        cam.orthographic = orthographic;
        for (const engine::Vector2 at : {engine::Vector2{0.5f, 0.5f}, {0.1f, 0.8f}, {0.9f, 0.25f}}) {
            const engine::Ray ray = cam.viewportPointToRay(at, 16.0f / 9.0f);
            EXPECT_NEAR(ray.direction.magnitude(), 1, 1e-5f);
            const Vector3 start = cam.worldToViewportPoint(ray.origin, 16.0f / 9.0f);
            const Vector3 far = cam.worldToViewportPoint(ray.origin + ray.direction * 50, 16.0f / 9.0f);
            // The ray starts on the near plane, not at the camera's position.
            EXPECT_NEAR(start.z, cam.nearClipPlane, 1e-3f);
            // Two points on the ray that project to the same viewport position prove that the
            // entire line shows there, not just its origin.
            for (const Vector3 p : {start, far}) {
                EXPECT_NEAR(p.x, at.x, 1e-3f) << orthographic;
                EXPECT_NEAR(p.y, at.y, 1e-3f) << orthographic;
            }
            EXPECT_GT(far.z, start.z);
        }
    }
}

TEST(Camera, TheLiveCamerasAreTheEnabledOnesOnActiveObjects) {
    engine::Engine e;
    auto& first = e.createObject("first").addComponent<engine::Camera>();
    auto& second = e.createObject("second").addComponent<engine::Camera>();
    // Every camera the engine's lists hold, live ones kept, in creation order for the comparison.
    auto live = [&] {
        std::vector<engine::Camera*> out;
        e.forEachComponentOfType<engine::Camera>([&](engine::Camera& c) {
            if (c.isActiveAndEnabled()) out.push_back(&c);
        });
        // This comparison only puts `first` in front of anything else, which fully orders the two
        // cameras of this test. With a third camera the order of the others would be left open.
        std::sort(out.begin(), out.end(), [&](auto* a, auto* b) { return a == &first && b != &first; });
        return out;
    };
    EXPECT_EQ(live(), (std::vector<engine::Camera*>{&first, &second}));
    first.setEnabled(false);
    EXPECT_EQ(live(), (std::vector<engine::Camera*>{&second}));
    // The component itself stays enabled here; the inactive object alone must take the camera out
    // of the live ones.
    second.gameObject().setActive(false);
    EXPECT_TRUE(live().empty());
    first.setEnabled(true);
    second.gameObject().setActive(true);
    EXPECT_EQ(live(), (std::vector<engine::Camera*>{&first, &second}));
    e.destroy(first.gameObject());
    // The list is read after a full step, so the test promises nothing about its content between
    // destroy and the end of the frame.
    e.step(1 / 60.f);
    EXPECT_EQ(live(), (std::vector<engine::Camera*>{&second}));
}

TEST(Camera, FieldOfViewSetsTheVerticalSpread) {
    engine::Engine e;
    auto& cam = e.createObject("cam").addComponent<engine::Camera>();
    cam.fieldOfView = 90;
    // At distance 1 a vertical half-angle of 45 degrees reaches y = 1: the top edge.
    EXPECT_NEAR(cam.worldToViewportPoint({0, 1, 1}, 1).y, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(cam.aspect(1280, 720), 1280.0f / 720.0f);
    // The aspect follows the camera's share of the screen: 0.25 of 1280 is 320 and 0.3 of 720 is
    // 216. The rectangle's corner plays no part.
    cam.rect = {0.75f, 0.7f, 0.25f, 0.3f};
    EXPECT_FLOAT_EQ(cam.aspect(1280, 720), 320.0f / 216.0f);
}

TEST(Matrix, AffineInverseUndoesTheTransform) {
    // The unequal scale matters: transposing the rotation part would undo a pure rotation, but not
    // this matrix.
    const auto m = engine::Matrix4x4::trs({1, 2, 3}, engine::Quaternion::euler(10, 70, -30), {2, 0.5f, 3});
    const Vector3 p{0.3f, -4, 7};
    expectNear(m.inverseAffine().multiplyPoint3x4(m.multiplyPoint3x4(p)), p);
}

// A projection's inverse takes clip points back to the world (the sky finds its view rays so).
TEST(Matrix, InverseUndoesAProjection) {
    const auto view = engine::Matrix4x4::trs({1, 2, 3}, engine::Quaternion::euler(10, 70, -30), {1, 1, 1});
    const auto m = engine::Matrix4x4::perspective(60, 1.6f, 0.3f, 1000) * view.inverseAffine();
    const Vector3 p{0.3f, -4, 7};
    // A projection needs the divide by w, so multiplyPoint is used both ways; multiplyPoint3x4
    // suits affine matrices, whose last row is 0, 0, 0, 1.
    expectNear(m.inverse().multiplyPoint(m.multiplyPoint(p)), p);
    // One point could come back right by luck of its position, so the product is compared with the
    // identity in all sixteen entries.
    const auto identity = m.inverse() * m;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(identity(row, column), row == column ? 1.0f : 0.0f, 1e-4f) << row << ", " << column;
}

}  // namespace
