// What the client makes of registered objects, frame by frame: impressions from what the
// player's camera sees, clicks from scripted taps.

#include <fmt/format.h>

#include "engine/core/input_script.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/primitives.hpp"
#include "native_test_support.hpp"

namespace nativetest {
namespace {

using engine::Vector3;

// Sets a scene with the camera at the origin and a 2 by 1 image five units ahead, and loads one
// ad. Tests register objects with the ad, step frames and read the recorder, the fake network's
// hits and the log lines. Registration is left to each test, since tracking starts with it.
class TrackingTest : public NativeAdsTest {
protected:
    // Built on the engine, so it has to go first. As a member of the derived class it is destroyed
    // before the base's engine; a test that ends the engine early must reset it by hand.
    std::unique_ptr<engine::PhysicsWorld> world = std::make_unique<engine::PhysicsWorld>(*engine);
    // The engine owns the camera and the image; these pointers are good only while it lives and
    // the objects are not destroyed.
    engine::Camera* camera = nullptr;
    engine::GameObject* image = nullptr;
    std::unique_ptr<AdLoader> loader;
    std::shared_ptr<NativeAd> ad;
    std::vector<std::string> logLines;
    // Declared after logLines so that it ends first, and no line can arrive once the list is gone.
    engine::Log::Subscription logSubscription;

    void SetUp() override {
        NativeAdsTest::SetUp();
        auto& eye = engine->createObject("Camera");
        camera = &eye.addComponent<engine::Camera>();
        // A second, smaller camera (a mirror) is never the player's.
        auto& mirror = engine->createObject("Mirror");
        // Turned to look along -z, so it sees what lies behind the player. The BehindTheCamera
        // case puts the image there, facing it, and would count an impression if this camera were
        // taken for the player's.
        mirror.transform().setEulerAngles({0, 180, 0});
        auto& small = mirror.addComponent<engine::Camera>();
        small.rect = {0.7f, 0.7f, 0.3f, 0.3f};
        small.depth = 5;
        image = &panel("Image", {0, 0, 5}, {2, 1});
        loader = makeLoader();
        ad = loadAd(*loader);
        ASSERT_TRUE(ad);
        // The paid event goes into the same list as the others, so a test can check its place in
        // the order as well as its amount.
        ad->onPaidEvent.subscribe([this](const NativeAd&, const engine::nativeads::AdValueEventArgs& a) {
            recorder.add(fmt::format("paid {} {} {}", a.adValue.valueMicros,
                                     engine::nativeads::precisionTypeName(a.adValue.precision),
                                     a.adValue.currencyCode));
        });
        logSubscription = engine->log().subscribe(
            [this](const std::string& m, const std::string&, engine::LogType) { logLines.push_back(m); });
    }

    // A quad of `size` facing the camera (-z) with a thin box collider.
    engine::GameObject& panel(const std::string& name, Vector3 at, engine::Vector2 size) {
        // The mesh and its renderer make the object something to see, and the collider gives taps
        // something to hit. Tests take away or turn one without the other.
        auto& object = engine->createObject(name);
        object.transform().setPosition(at);
        object.addComponent<engine::MeshFilter>().mesh = engine::primitives::quad(size.x, size.y);
        object.addComponent<engine::MeshRenderer>();
        object.addComponent<engine::BoxCollider>().setSize({size.x, size.y, 0.05f});
        return object;
    }

    void wall(Vector3 at) {
        auto& object = engine->createObject("Wall");
        object.transform().setPosition(at);
        object.addComponent<engine::BoxCollider>().setSize({4, 4, 0.2f});
    }

    // Where `world` shows on the screen, in pixels from the top-left.
    engine::Vector2 screenPixel(Vector3 point) const {
        // Viewport y runs up from the bottom while pixels run down from the top, hence 1 - y: a
        // point at the top edge has y = 1 and lands on pixel row 0.
        const auto& app = engine->application();
        const Vector3 v = camera->worldToViewportPoint(point, camera->aspect(app.screenWidth, app.screenHeight));
        return {v.x * static_cast<float>(app.screenWidth), (1 - v.y) * static_cast<float>(app.screenHeight)};
    }

    // Goes through the input script, as a recorded tap would. The tap is due at time 0 and is
    // applied before the step, so that this frame handles it.
    void tap(engine::Vector2 pixel) {
        auto script = engine::InputScript::parse(fmt::format("0 tap {} {}\n", pixel.x, pixel.y));
        script.applyDue(*engine, 0);
        engine->step(kFrame);
    }

    // Returns a copy made under the lock, so the caller can compare it while handlers go on
    // adding.
    std::vector<std::string> events() const {
        const std::lock_guard lock(recorder.mutex);
        return recorder.events;
    }
};

struct HiddenCase {
    const char* name;
    // A plain function pointer, so the cases' lambdas cannot capture and have to work through the
    // arguments. It runs after the image is registered, which means the client has to notice the
    // change by itself.
    void (*arrange)(engine::Engine& engine, engine::GameObject& image);
    float seconds;
};

class HiddenTest : public TrackingTest, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(HiddenTest, CountsNoImpression) {
    ASSERT_TRUE(ad->registerImageGameObjects({image}) == 1);
    GetParam().arrange(*engine, *image);
    run(GetParam().seconds);
    EXPECT_FALSE(ad->impressionRecorded());
    EXPECT_EQ(events(), std::vector<std::string>{});
    EXPECT_EQ(network.hits("impression"), 0);
}

// Apart from the 0.9 second case each runs for two seconds, twice what an impression needs, so
// only the arranged obstacle can explain a missing one. The 0.9 second case arranges nothing and
// tests the length of time itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, HiddenTest,
    ::testing::Values(HiddenCase{"BehindTheCamera",
                                 [](engine::Engine&, engine::GameObject& image) {
                                     // Facing the camera's back.
                                     image.transform().setPosition({0, 0, -5});
                                     image.transform().setEulerAngles({0, 180, 0});
                                 },
                                 2},
                      HiddenCase{"BehindAWall",
                                 [](engine::Engine& engine, engine::GameObject&) {
                                     auto& wall = engine.createObject("Wall");
                                     // Halfway between camera and image. At 4 by 4 it covers the 2
                                     // by 1 image from every sight line, although it has only a
                                     // collider and no mesh.
                                     wall.transform().setPosition({0, 0, 2.5f});
                                     wall.addComponent<engine::BoxCollider>().setSize({4, 4, 0.2f});
                                 },
                                 2},
                      HiddenCase{"SeenFromItsBack",
                                 [](engine::Engine&, engine::GameObject& image) {
                                     image.transform().setEulerAngles({0, 180, 0});
                                 },
                                 2},
                      HiddenCase{"OutOfTheView",
                                 [](engine::Engine&, engine::GameObject& image) {
                                     // Thirty units to the side at a depth of five is about 80
                                     // degrees off the view's axis, far outside the picture.
                                     image.transform().setPosition({30, 0, 5});
                                 },
                                 2},
                      HiddenCase{"ItsRendererDisabled",
                                 [](engine::Engine&, engine::GameObject& image) {
                                     // The collider stays, so a ray still hits the image;
                                     // visibility has to depend on the renderer too.
                                     image.getComponent<engine::MeshRenderer>()->setEnabled(false);
                                 },
                                 2},
                      HiddenCase{"InViewNineTenthsOfASecond", [](engine::Engine&, engine::GameObject&) {}, 0.9f},
                      HiddenCase{"InViewASecondWhilePaused",
                                 [](engine::Engine& engine, engine::GameObject&) { engine.setTimeScale(0); }, 2}),
    [](const auto& instance) { return std::string(instance.param.name); });

// Follows one ad from registration to release: time in view that breaks off, the single impression
// with its price, and the total sent at the end.
TEST_F(TrackingTest, ASecondInViewIsOneImpressionThenThePaidEvent) {
    // A null entry is not counted among the registered objects, and registration goes on to work
    // afterwards.
    EXPECT_FALSE(ad->registerImageGameObjects({nullptr}) == 1);
    ASSERT_EQ(ad->registerImageGameObjects({image}), 1);
    EXPECT_EQ(client().trackedAds(), 1u);
    // This run and the one after the gap make 1.2 seconds together, but neither reaches a second
    // by itself, so nothing is recorded yet. The further 0.4 completes 0.6 + 0.4 = 1 second
    // without a break.
    run(0.6f);
    // A frame out of view starts the second again.
    image->setActive(false);
    engine->step(kFrame);
    image->setActive(true);
    run(0.6f);
    EXPECT_FALSE(ad->impressionRecorded());
    run(0.4f);
    EXPECT_TRUE(ad->impressionRecorded());
    // The bid's price of 1.5 is for a thousand impressions, so one is worth 0.0015 dollars, which
    // is 1500 micros. The impression has to come before the payment for it.
    EXPECT_EQ(events(), (std::vector<std::string>{"impression", "paid 1500 Precise USD"}));
    ASSERT_TRUE(eventually([&] { return network.hits("impression") == 1; }));
    EXPECT_EQ(network.queries("impression"), std::vector<std::string>{"price=1.5&unit=u"});
    // Five more seconds in view must not bring a second impression.
    run(5);
    EXPECT_EQ(events().size(), 2u);
    // The total keeps the time from before the gap, unlike the count towards the impression: 0.6 +
    // 0.6 + 0.4 + 5 = 6.6 seconds.
    EXPECT_NEAR(ad->secondsInView(), 6.6, 0.05);
    // Released: the time in view goes to its tracker.
    ad.reset();
    recorder.ads.clear();
    // The last reference went on the game thread, so the ad is dropped at once, with no frame in
    // between.
    EXPECT_EQ(client().trackedAds(), 0u);
    ASSERT_TRUE(eventually([&] { return network.hits("view") == 1; }));
    EXPECT_EQ(network.queries("view"), std::vector<std::string>{"ms=6600&unit=u"});
    EXPECT_EQ(network.hits("impression"), 1);
}

// By the time of the first check 0.6 + 0.3 + 0.6 = 1.5 seconds have passed with the image on the
// screen, enough for an impression if only the screen position counted. The unbroken view after
// the wall is just 0.6, and the last run takes it past a second.
TEST_F(TrackingTest, AWallThatComesBetweenStartsTheSecondAgain) {
    ASSERT_EQ(ad->registerImageGameObjects({image}), 1);
    run(0.6f);
    auto& wall = engine->createObject("Wall");
    wall.transform().setPosition({0, 0, 2.5f});
    wall.addComponent<engine::BoxCollider>().setSize({4, 4, 0.2f});
    // Long enough for the wall to be noticed before the impression; a shorter stay might fall
    // between two checks.
    run(0.3f);
    wall.setActive(false);
    run(0.6f);
    EXPECT_FALSE(ad->impressionRecorded()) << "the wall is seen while the image stays on the screen";
    run(0.6f);
    EXPECT_TRUE(ad->impressionRecorded());
}

TEST_F(TrackingTest, AfterTheImpressionAWallStillStopsTheTimeInView) {
    ASSERT_EQ(ad->registerImageGameObjects({image}), 1);
    run(1.1f);
    ASSERT_TRUE(ad->impressionRecorded());
    auto& wall = engine->createObject("Wall");
    wall.transform().setPosition({0, 0, 2.5f});
    wall.addComponent<engine::BoxCollider>().setSize({4, 4, 0.2f});
    // The clock may run on until the wall is noticed, so the total is read only after 0.6 seconds.
    // From there it must stand exactly still, and it must be less than 1.1 + 0.6, which shows that
    // the hidden time was not all counted.
    run(0.6f);  // seen within half a second
    const double hidden = ad->secondsInView();
    run(2);
    EXPECT_DOUBLE_EQ(ad->secondsInView(), hidden);
    EXPECT_LT(hidden, 1.1 + 0.6);
    wall.setActive(false);
    run(1);
    // Noticing that the wall has gone may take up to half a second as well, so of the one second
    // run only a little over 0.4 is asked for.
    EXPECT_GT(ad->secondsInView(), hidden + 0.4);
}

TEST_F(TrackingTest, ItsOwnFrameInFrontDoesNotHideTheImage) {
    // A child collider of the registered object, between it and the camera.
    auto& frame = engine->createObject("Frame", image);
    // Half a unit nearer the camera than the image and larger than it, 3 by 2 against 2 by 1, so
    // it would hide the image completely if it were taken for a foreign object.
    frame.transform().setLocalPosition({0, 0, -0.5f});
    frame.addComponent<engine::BoxCollider>().setSize({3, 2, 0.1f});
    ASSERT_EQ(ad->registerImageGameObjects({image}), 1);
    run(1.1f);
    EXPECT_TRUE(ad->impressionRecorded());
}

TEST_F(TrackingTest, ATapOnTheAdClicksItAndOpensItsLink) {
    // Stands at heights 0.8 to 1.2, above the image's top edge at 0.5, so a tap at height 1 can
    // hit only the headline.
    auto& headline = panel("Headline", {0, 1, 5}, {2, 0.4f});
    ASSERT_EQ(ad->registerImageGameObjects({image}), 1);
    ASSERT_TRUE(ad->registerHeadlineTextGameObject(&headline));
    // A tap near the screen's top-left corner, where nothing is registered, must leave no event.
    tap({5, 5});
    EXPECT_EQ(events(), std::vector<std::string>{});
    tap(screenPixel({0.3f, 1, 5}));
    EXPECT_EQ(events(), (std::vector<std::string>{"clicked", "opening"}));
    ASSERT_TRUE(eventually([&] { return network.hits("click") == 1; }));
    // Exactly one line: the link is logged in place of being opened, and a single tap must not be
    // handled twice.
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "native ad: would open https://example.com/tyres"), 1);
}

// An opener of the test's own: records the links it is given and answers `opens`.
class RecordingOpener final : public engine::LinkOpener {
public:
    explicit RecordingOpener(bool opens) : opens_(opens) {}
    bool open(const std::string& url) override {
        // The client calls this on a worker while the test reads the list, so both sides take the
        // lock. The answer is const and needs none.
        const std::lock_guard lock(mutex_);
        urls_.push_back(url);
        return opens_;
    }
    std::vector<std::string> urls() const {
        const std::lock_guard lock(mutex_);
        return urls_;
    }

private:
    const bool opens_;
    mutable std::mutex mutex_;
    std::vector<std::string> urls_;
};

// A tap on the headline with the game's own opener: it is given the link (on a worker) unless
// links are not to be opened, and an opener that fails is reported.
struct OpenerCase {
    const char* name;
    bool openLinks;
    bool opens;
    std::vector<std::string> logged;  // the opening's lines, in order
};

class OpenerTest : public TrackingTest, public ::testing::WithParamInterface<OpenerCase> {};

// The settings change after the ad has loaded, so the tap must use the client's current opener and
// not one remembered from the load. The click is reported to the network in all three cases, even
// where the link is not to be opened.
TEST_P(OpenerTest, ATapHandsTheLinkToTheGamesOpener) {
    const OpenerCase& c = GetParam();
    auto opener = std::make_shared<RecordingOpener>(c.opens);
    engine::nativeads::ClientSettings settings = client().settings();
    settings.openLinks = c.openLinks;
    settings.linkOpener = opener;
    client().configure(settings);
    auto& headline = panel("Headline", {0, 1, 5}, {2, 0.4f});
    ASSERT_EQ(ad->registerImageGameObjects({image}), 1);
    ASSERT_TRUE(ad->registerHeadlineTextGameObject(&headline));
    tap(screenPixel({0.3f, 1, 5}));
    ASSERT_TRUE(eventually([&] { return network.hits("click") == 1; }));
    const std::vector<std::string> opened =
        c.openLinks ? std::vector<std::string>{"https://example.com/tyres"} : std::vector<std::string>{};
    // For the case that opens nothing this holds at once, so it cannot show that no call comes
    // later; the comparison of log lines below adds that no opening was reported.
    ASSERT_TRUE(eventually([&] { return opener->urls() == opened; }));
    // The worker's report reaches the log on the game thread.
    ASSERT_TRUE(eventually([&] {
        // Delivers the worker's queued lines to the subscriber on this thread, so logLines needs
        // no lock. Without the call the report of a failed opening might not show up, as no frame
        // is run here.
        engine->log().deliverQueued();
        return std::count_if(logLines.begin(), logLines.end(), [](const std::string& l) {
                   return l.starts_with("native ad: ");
               }) == static_cast<std::ptrdiff_t>(c.logged.size());
    }));
    // The wait above compares only the number of lines. This compares the texts and their order,
    // so a failure has to follow the line that announced the opening.
    std::vector<std::string> logged;
    for (const std::string& l : logLines)
        if (l.starts_with("native ad: ")) logged.push_back(l);
    EXPECT_EQ(logged, c.logged);
}

INSTANTIATE_TEST_SUITE_P(
    Openers, OpenerTest,
    ::testing::Values(OpenerCase{"Opens", true, true, {"native ad: opening https://example.com/tyres"}},
                      OpenerCase{"Fails",
                                 true,
                                 false,
                                 {"native ad: opening https://example.com/tyres",
                                  "native ad: could not open https://example.com/tyres"}},
                      OpenerCase{"NotToOpen", false, true, {"native ad: would open https://example.com/tyres"}}),
    [](const auto& instance) { return std::string(instance.param.name); });

// Half of the face is in view at 13 of its 25 sample points, not at 12. The view's top-right
// corner cuts the image, turned a little about the line of sight so that the points leave the
// view one at a time; the image's centre sits left of and below the corner by `offset`.
struct HalfCase {
    const char* name;
    engine::Vector2 offset;
    bool counted;
};

class HalfInViewTest : public TrackingTest, public ::testing::WithParamInterface<HalfCase> {};

TEST_P(HalfInViewTest, CountsFromThirteenOfTwentyFivePoints) {
    const auto& app = engine->application();
    // Finds the world position of the view's top-right corner at the image's depth. The ray is
    // stretched by (5 - origin z) / direction z: from an origin at z = 0 with a direction whose z
    // is 0.8, that is 6.25 units. Working from the camera keeps the test independent of its field
    // of view and the screen's shape.
    const engine::Ray edge = camera->viewportPointToRay({1, 1}, camera->aspect(app.screenWidth, app.screenHeight));
    const Vector3 corner = edge.origin + edge.direction * ((5 - edge.origin.z) / edge.direction.z);
    image->transform().setPosition({corner.x + GetParam().offset.x, corner.y + GetParam().offset.y, 5});
    image->transform().setEulerAngles({0, 0, 27});
    ASSERT_EQ(ad->registerImageGameObjects({image}), 1);
    // A little over a second, so a counted case has time for its impression and the other is
    // refused only for its points.
    run(1.2f);
    EXPECT_EQ(ad->impressionRecorded(), GetParam().counted);
}

// The two cases differ only in the sideways offset. Moving the centre from 0.31 to 0.49 left of
// the corner brings one more point into view, from 12 of 25 (48 percent) to 13 (52 percent).
INSTANTIATE_TEST_SUITE_P(Cases, HalfInViewTest,
                         ::testing::Values(HalfCase{"TwelvePoints", {-0.31f, -0.1f}, false},
                                           HalfCase{"ThirteenPoints", {-0.49f, -0.1f}, true}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// Taps at the middle of the image that are not its clicks.
struct NoClickCase {
    const char* name;
    // Arranges the scene; what it returns lives until the tap is over.
    std::shared_ptr<void> (*arrange)(engine::Engine& engine, engine::GameObject& image);
};

class NoClickTest : public TrackingTest, public ::testing::WithParamInterface<NoClickCase> {};

// The pixel is worked out first, the scene changed next and the tap made last, so every case aims
// at the same spot that would click an undisturbed image. The extra frame gives a late click the
// chance to show itself.
TEST_P(NoClickTest, TheTapClicksNothing) {
    ASSERT_EQ(ad->registerImageGameObjects({image}), 1);
    const engine::Vector2 middle = screenPixel({0, 0, 5});
    // Has to be held in a variable: dropping the result at once would remove the interface's tap
    // taker before the tap.
    const std::shared_ptr<void> arranged = GetParam().arrange(*engine, *image);
    tap(middle);
    engine->step(kFrame);
    EXPECT_EQ(events(), std::vector<std::string>{});
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "native ad: would open https://example.com/tyres"), 0);
    EXPECT_EQ(network.hits("click"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoClickTest,
    ::testing::Values(NoClickCase{"WhilePaused",
                                  [](engine::Engine& engine, engine::GameObject&) -> std::shared_ptr<void> {
                                      engine.setTimeScale(0);
                                      return nullptr;
                                  }},
                      NoClickCase{"OnTheInterface",
                                  [](engine::Engine& engine, engine::GameObject&) -> std::shared_ptr<void> {
                                      // Claims every tap. The shared pointer to void still
                                      // destroys the taker as its real type, which is what
                                      // unregisters it at the end of the test.
                                      return std::make_shared<engine::Input::TapTaker>(
                                          engine.input().addTapTaker([](engine::Vector2) { return true; }));
                                  }},
                      NoClickCase{"ThroughAWallInFront",
                                  [](engine::Engine& engine, engine::GameObject&) -> std::shared_ptr<void> {
                                      // The wall is not registered with the ad, so the tap's ray
                                      // stops at it.
                                      auto& wall = engine.createObject("Wall");
                                      wall.transform().setPosition({0, 0, 2.5f});
                                      wall.addComponent<engine::BoxCollider>().setSize({4, 4, 0.2f});
                                      return nullptr;
                                  }},
                      NoClickCase{"OnItsBack",
                                  [](engine::Engine&, engine::GameObject& image) -> std::shared_ptr<void> {
                                      // The image stays in the middle of the screen and its
                                      // collider can still be hit; only the side it shows has
                                      // changed.
                                      image.transform().setEulerAngles({0, 180, 0});
                                      return nullptr;
                                  }}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(TrackingTest, ATapTheInterfaceLeavesIsClickedAndOnlyThatOne) {
    ASSERT_EQ(ad->registerImageGameObjects({image}), 1);
    const engine::Vector2 middle = screenPixel({0, 0, 5});
    // The interface covers the image's left half only.
    auto taker = engine->input().addTapTaker([&](engine::Vector2 pixel) { return pixel.x < middle.x; });
    // Ten pixels to either side of the middle are both on the image, so the taker's answer is the
    // only difference between the two taps.
    tap({middle.x - 10, middle.y});
    EXPECT_EQ(events(), std::vector<std::string>{});
    tap({middle.x + 10, middle.y});
    EXPECT_EQ(events(), (std::vector<std::string>{"clicked", "opening"}));
    // Letting go of the taker ends its claim. The same left-hand tap then adds its own two events,
    // from 2 to 4.
    taker.reset();
    tap({middle.x - 10, middle.y});
    EXPECT_EQ(events().size(), 4u) << "a taker that is gone takes nothing";
}

TEST_F(TrackingTest, ATapOnTheAdChoicesBadgeOpensThePrivacyLink) {
    // Spans 1.35 to 1.65 across, clear of the image, whose right edge is at 1, so the tap cannot
    // be meant for anything else.
    auto& badge = panel("AdChoices", {1.5f, 0.8f, 4.9f}, {0.3f, 0.3f});
    ASSERT_TRUE(ad->registerAdChoicesLogoGameObject(&badge));
    // A null object is refused and leaves the badge registered before it in place, as the tap that
    // follows shows.
    EXPECT_FALSE(ad->registerAdChoicesLogoGameObject(nullptr));
    tap(screenPixel({1.5f, 0.8f, 4.9f}));
    EXPECT_EQ(events(), std::vector<std::string>{});
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "native ad: would open https://example.com/adchoices"), 1);
    // Opening the privacy link is not a click on the ad: no event is raised and the network is not
    // told of one.
    EXPECT_EQ(network.hits("click"), 0);
}

// The test and the recorder still hold the ad, yet losing its last registered object ends the
// tracking on the next frame and sends the time in view. Dropping the ad later must not send it a
// second time.
TEST_F(TrackingTest, ADestroyedObjectIsDroppedAndTheAdReleased) {
    ASSERT_EQ(ad->registerImageGameObjects({image}), 1);
    run(0.5f);
    engine->destroy(*image);
    engine->step(kFrame);
    EXPECT_EQ(client().trackedAds(), 0u);
    ASSERT_TRUE(eventually([&] { return network.hits("view") == 1; }));
    // Only the start is compared, so a total of 500 or one a frame longer, 520, both pass.
    EXPECT_EQ(network.queries("view")[0].find("ms=5"), 0u) << network.queries("view")[0];
    run(1.5f);
    EXPECT_FALSE(ad->impressionRecorded());
    ad.reset();
    recorder.ads.clear();
    engine->step(kFrame);
    EXPECT_EQ(network.hits("view"), 1);
}

TEST_F(TrackingTest, LoadsThatHangOnEveryWorkerHoldNoTrackerBack) {
    ASSERT_EQ(ad->registerImageGameObjects({image}), 1);
    run(0.5f);
    // Both workers (the fixture's two) wait on bids that do not come.
    network.answer({200, bidReply(nativeMarkup(network)), std::chrono::milliseconds{60'000}});
    // The loads are started directly, because the usual helper waits for a load to finish and
    // these two do not for a minute.
    auto slow = makeLoader("slow");
    slow->loadAd({});
    slow->loadAd({});
    // One request from the fixture's own load and one from each of the two hanging loads, which
    // shows that both workers are busy before the tracker is due.
    ASSERT_TRUE(eventually([&] { return network.requests().size() == 3; }));
    engine->destroy(*image);
    engine->step(kFrame);
    ASSERT_TRUE(eventually([&] { return network.hits("view") == 1; }));
    // Both loads are still waiting, so the view tracker cannot have been sent by a worker that had
    // become free.
    EXPECT_EQ(client().loadsInFlight(), 2);
}

TEST_F(TrackingTest, AnAdLetGoOnAnotherThreadIsReleasedOnTheNextFrame) {
    ASSERT_EQ(ad->registerImageGameObjects({image}), 1);
    run(0.2f);
    // The recorder's reference has to go first, so that the one moved into the thread is the last.
    recorder.ads.clear();
    // Moving the pointer leaves nothing on this thread, and the join ensures the release has
    // happened before the next check.
    std::thread([last = std::move(ad)]() mutable { last.reset(); }).join();
    // Still tracked: a release on another thread does not touch the tracking, which is cleaned up
    // when the game thread runs its next frame.
    EXPECT_EQ(client().trackedAds(), 1u);
    engine->step(kFrame);
    EXPECT_EQ(client().trackedAds(), 0u);
    ASSERT_TRUE(eventually([&] { return network.hits("view") == 1; }));
    run(1.5f);
    EXPECT_EQ(events(), std::vector<std::string>{});
}

TEST_F(TrackingTest, TheEngineEndingSendsTheTimeInViewBeforeItReturns) {
    ASSERT_EQ(ad->registerImageGameObjects({image}), 1);
    run(0.5f);
    // The log subscription and the physics world both depend on the engine, so they are let go
    // before it.
    logSubscription.reset();
    world.reset();
    engine.reset();
    // Read without waiting, unlike in the other tests: the tracker must have arrived by the time
    // the engine's destructor returns, because no worker is left to send it afterwards.
    EXPECT_EQ(network.queries("view"), std::vector<std::string>{"ms=500&unit=u"});
    // The ad outlives its engine harmlessly.
    EXPECT_NEAR(ad->secondsInView(), 0.5, 1e-3);
}

}  // namespace
}  // namespace nativetest
