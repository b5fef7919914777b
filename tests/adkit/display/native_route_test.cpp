// The native route of a billboard, VorsaGamRoute and the fixed placements, against the dev
// server's native ad network on loopback and the engine's own native-ads client.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "adkit/display/native_placements.hpp"
#include "adkit/display/vorsa_ad_request.hpp"
#include "adkit/display/vorsa_gam_route.hpp"
#include "display_test_support.hpp"
#include "engine/core/input_script.hpp"
#include "engine/core/text.hpp"
#include "engine/http/client.hpp"
#include "engine/nativeads/native_ads.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/primitives.hpp"
#include "engine/render/text_mesh.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/axis_touch_button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/modal.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "tools/devserver/native_network.hpp"

namespace {

using display_test::Billboard;
using display_test::Exchange;
using display_test::KitRun;
using VorsaSdkScript::Display::Pimp;
using VorsaSdkScript::Display::Pmp;
using VorsaSdkScript::Display::VorsaGamRoute;

// The network's ad units: image sizes tell the images apart.
constexpr const char* kUnits = R"({
  "adUnits": {
    "unit-two-images": { "headline": "Fresh Tyres Weekend", "sponsoredBy": "Example Tyres", "price": 1.5,
                         "link": "https://example.com/tyres",
                         "images": [ { "width": 60, "height": 50, "background": "#204080", "label": "A" },
                                     { "width": 40, "height": 30, "background": "#802040", "label": "B" } ],
                         "icon": { "size": 16, "background": "#208040", "label": "T" } },
    "unit-no-images": { "headline": "Just Words", "price": 0.5, "link": "https://example.com/words",
                        "images": [], "icon": { "size": 16, "background": "#208040", "label": "W" } },
    "unit-tagged": { "headline": "<color=red>Win</color> <b>big", "price": 0.5, "link": "https://example.com/win",
                     "images": [], "icon": { "size": 16, "background": "#208040", "label": "W" } },
    "unit-no-fill": { "noFill": true }
  }
})";

// The doubled braces are fmt's way of writing literal ones, so the single pair inside `payload` is
// the one placeholder. The unit is put in as it stands: a quote or backslash in it would break the
// JSON. For "unit-no-fill" the payload reads ["unit-no-fill"].
std::string adUnitReply(const std::string& unit) {
    return fmt::format(R"({{"success":true,"message":"ok","payload":["{}"],"code":200}})", unit);
}

// One per test: the ad service (the billboards' lookup), the native ad network, an engine whose
// client asks that network and never opens a browser, and a camera looking at the origin from
// 6 m in front (-z), where the test objects stand.
class NativeRouteTest : public ::testing::Test {
protected:
    NativeRouteTest() {
        network = std::make_unique<devserver::DevServer>();
        // Bid requests wait here while a test holds them.
        network->setRequestObserver([held = bidsHeld, hold = holdBids](const devserver::RecordedRequest& request) {
            // The captures are copies of the shared pointers, so the observer does not depend on
            // the fixture's own members. The flag is read for each request, and the path test
            // keeps `report()` from being held along with the bids.
            if (request.path == "/native/openrtb2/auction" && hold->load()) held->hold();
        });
        network->mount(std::make_unique<devserver::NativeNetwork>(
            devserver::NativeNetworkConfig::fromJson(devserver::ordered_json::parse(kUnits))));
        // Port 0 asks the system for a free port, so the address is known once the server has
        // started. The client settings below read `baseUrl()` and therefore have to come after
        // this call.
        network->start(0);
        run.engine().extension<engine::PhysicsWorld>();
        engine::nativeads::ClientSettings settings;
        settings.networkUrl = network->baseUrl() + "/native/openrtb2/auction";
        settings.openLinks = false;
        engine::nativeads::client(run.engine()).configure(settings);
        auto& camera = run.engine().createObject("Camera").addComponent<engine::Camera>();
        camera.transform().setPosition({0, 0, -6});
        camera.transform().lookAt({0, 0, 0});
    }
    // A bid request may still be waiting in the observer when a test ends early. It is let go
    // first, so that the server does not have to stop with a request stuck in it.
    ~NativeRouteTest() override {
        bidsHeld->release();
        network->stop();
    }

    // A billboard at the origin whose surface can be clicked; the ad service names `unit`.
    Billboard billboard(const std::string& unit) {
        // The script is read, changed and put back, so whatever else it holds stays as the test
        // left it. It has to be in place before the billboard exists, because the billboard starts
        // its lookup by itself.
        auto script = exchange.script();
        script.adUnitStatus = 200;
        script.adUnitBody = adUnitReply(unit);
        exchange.setScript(script);
        Billboard b = display_test::makeBillboard(run.engine(), "Billboard", 300, 250);
        // The collider matches the slot at 100 to the unit: 300 by 250 becomes 3 by 2.5. The depth
        // of 0.02 keeps it a thin plate at the surface.
        b.object->addComponent<engine::BoxCollider>().setSize({3, 2.5f, 0.02f});
        return b;
    }
    // The caption is the third child, after the logo and the badge; the test with the broken
    // billboard builds the same order by hand. The result is dereferenced at once, so the child
    // must carry a text mesh.
    static engine::TextMesh& caption(const Billboard& b) {
        return *b.object->transform().child(2).gameObject().getComponent<engine::TextMesh>();
    }
    // The headline doubles as the sign that the ad was applied, since the caption starts out
    // empty. This works because every unit above that fills has a headline; a unit without one
    // would leave the waiting tests to run out of time.
    bool applied(const Billboard& b) { return !caption(b).text.empty(); }
    // Counts whole messages, where `countStartingWith` compares beginnings. The comparison gives 0
    // or 1, which is what gets added.
    int count(const std::string& message) {
        int n = 0;
        for (const std::string& m : run.messages()) n += m == message;
        return n;
    }
    // Asks the network itself on the calling thread, outside the engine's frames, so the numbers
    // are those the network counted and not what the client believes it sent. A failed request is
    // recorded as a failure here, and a body that is not JSON then makes the parse throw.
    nlohmann::json report() {
        engine::http::Request get;
        get.url = network->baseUrl() + "/native/report";
        const engine::http::Result result = engine::http::send(get);
        EXPECT_TRUE(result.ok()) << result.error;
        return nlohmann::json::parse(result.body);
    }
    // Builds a one-line input script due at time 0 and applies it at once; `tap(5, 5)` gives "0
    // tap 5 5". Coordinates are pixels from the top left. Callers step frames afterwards so that
    // the engine can act on the tap and its log lines can arrive.
    void tap(float x, float y) {
        auto script = engine::InputScript::parse(fmt::format("0 tap {} {}\n", x, y));
        script.applyDue(run.engine(), 0);
    }

    // `run` is built on `exchange`, so the exchange is declared first and destroyed last. The two
    // shared pointers come before `network`, whose observer is given copies of them in the
    // constructor.
    Exchange exchange;
    KitRun run{exchange};
    std::shared_ptr<kit_test::HeldReplies> bidsHeld = std::make_shared<kit_test::HeldReplies>();
    std::shared_ptr<std::atomic<bool>> holdBids = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<devserver::DevServer> network;
};

TEST_F(NativeRouteTest, ABillboardShowsImageZeroTheIconTheBadgeAndTheHeadline) {
    Billboard b = billboard("unit-two-images");
    run.stepFrames(1);
    EXPECT_TRUE(b.hidden()) << "until the ad is there";
    ASSERT_TRUE(run.stepUntil([&] { return applied(b); }));
    // Lines written on the client's thread reach the log in a later frame, so the counts at the
    // end of the test need these steps.
    run.stepFrames(2);

    EXPECT_TRUE(b.shown());
    auto image = b.surface->material().mainTexture();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 60) << "image 0, not image 1";
    EXPECT_EQ(b.surface->material().getTexture(engine::Material::kEmissionMap), image);
    EXPECT_FALSE(b.sharedMaterial->mainTexture()) << "only the billboard's own copy";
    auto icon = b.icon->material().mainTexture();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width(), 16);
    EXPECT_EQ(b.icon->material().getTexture(engine::Material::kEmissionMap), icon);
    auto badge = b.badge->material().mainTexture();
    ASSERT_TRUE(badge);
    // The badge has a texture of its own. Without this check, a route that put the advertiser's
    // icon on both small faces would pass.
    EXPECT_NE(badge, icon);
    EXPECT_EQ(b.badge->material().getTexture(engine::Material::kEmissionMap), badge);

    const engine::TextMesh& text = caption(b);
    EXPECT_EQ(text.text, "Fresh Tyres Weekend");
    EXPECT_FLOAT_EQ(text.characterSize, 0.4f);
    EXPECT_EQ(text.anchor, engine::TextAnchor::MiddleCenter);
    EXPECT_EQ(text.color, (engine::Color{0, 0, 0, 1}));
    auto* box = text.gameObject().getComponent<engine::BoxCollider>();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isTrigger());

    EXPECT_EQ(run.countStartingWith(" loaded "), 1);
    EXPECT_EQ(count("Fresh Tyres Weekend"), 1);
    // The three faces and the caption are handed to the ad by registration, and a failed one would
    // leave a line beginning with "Register".
    EXPECT_EQ(run.countStartingWith("Register"), 0) << "every registration succeeded";
}

TEST_F(NativeRouteTest, AScriptedTapOnTheBillboardReachesTheClickTracker) {
    Billboard b = billboard("unit-two-images");
    ASSERT_TRUE(run.stepUntil([&] { return applied(b); }));
    // The camera looks at the billboard's centre: the middle of the screen.
    const auto& app = run.engine().application();
    tap(static_cast<float>(app.screenWidth) / 2, static_cast<float>(app.screenHeight) / 2);
    run.stepFrames(2);
    EXPECT_EQ(run.countStartingWith("native ad: would open https://example.com/tyres"), 1);
    // The click reaches the network in its own time, so the network's count is polled. Until the
    // entry exists, indexing the temporary JSON yields null, which does not equal 1, and the
    // polling simply goes on.
    ASSERT_TRUE(run.stepUntil([&] { return report()["adUnits"]["unit-two-images"]["clicks"] == 1; }));
}

// What may stand between a tap at the middle of the screen and the billboard there.
struct CoverCase {
    // The name becomes the last part of the test's name, and googletest accepts just letters,
    // digits and underscores there.
    const char* name;
    // Whatever a cover builds belongs under `canvas`, because the test uncovers the billboard by
    // destroying that one object. A cover may also change the time scale, which the test sets back
    // to 1.
    void (*cover)(engine::Engine& e, engine::GameObject& canvas);
};

// A user-interface object of `size` canvas units centred at `at` (fractions of the screen).
engine::GameObject& uiObject(engine::Engine& e, engine::GameObject& parent, const char* name, engine::Vector2 at,
                             engine::Vector2 size) {
    auto& object = e.createObject(name, &parent);
    auto& rect = object.addComponent<engine::ui::RectTransform>();
    // Both anchors at one point leave nothing to stretch with the screen, so `sizeDelta` is the
    // full size. An object at {0.1, 0.1} of size {200, 100} is a card of that size around a point
    // a tenth of the way in.
    rect.anchorMin = rect.anchorMax = at;
    rect.sizeDelta = size;
    return object;
}

class CoveredTapTest : public NativeRouteTest, public ::testing::WithParamInterface<CoverCase> {};

// The second half is the control. The same pixel, tapped once the cover is gone, must open the
// link, which shows that the zero before it came from the cover and not from a tap that missed.
TEST_P(CoveredTapTest, IsNoClickAndTheSameTapUncoveredIsOne) {
    Billboard b = billboard("unit-two-images");
    ASSERT_TRUE(run.stepUntil([&] { return applied(b); }));
    engine::Engine& e = run.engine();
    auto& canvas = e.createObject("Menus");
    canvas.addComponent<engine::ui::Canvas>().screenMatchMode = engine::ui::ScreenMatchMode::Expand;
    GetParam().cover(e, canvas);
    const auto& app = e.application();
    const float x = static_cast<float>(app.screenWidth) / 2, y = static_cast<float>(app.screenHeight) / 2;
    // The second tap meets the cover after it has already taken one, so a cover that stopped just
    // the first tap would fail here.
    for (int i = 0; i < 2; ++i) {
        tap(x, y);
        run.stepFrames(2);
    }
    EXPECT_EQ(run.countStartingWith("native ad: would open"), 0);

    // Destroying the canvas takes its children with it. The time scale is reset for every case,
    // including those that never changed it, and the frame after that lets both take effect before
    // the next tap.
    e.destroy(canvas);
    e.setTimeScale(1);
    run.stepFrames(1);
    tap(x, y);
    run.stepFrames(2);
    // Exactly one: the two covered taps must not have been kept back and delivered once the cover
    // was gone.
    EXPECT_EQ(run.countStartingWith("native ad: would open https://example.com/tyres"), 1);
    ASSERT_TRUE(run.stepUntil([&] { return report()["adUnits"]["unit-two-images"]["clicks"] == 1; }));
}

INSTANTIATE_TEST_SUITE_P(Covers, CoveredTapTest,
                         ::testing::Values(
                             // The pause menu: a dimmed panel over the whole screen, its title (a label that lets
                             // pointers through) in the middle, and the game paused.
                             CoverCase{"ThePausePanelsTitle",
                                       [](engine::Engine& e, engine::GameObject& canvas) {
                                           auto& panel = uiObject(e, canvas, "PausePanel", {0.5f, 0.5f}, {4000, 4000});
                                           panel.addComponent<engine::ui::Image>().color = {0, 0, 0, 0.6f};
                                           auto& title = uiObject(e, panel, "Title", {0.5f, 0.5f}, {500, 80});
                                           auto& text = title.addComponent<engine::ui::Text>();
                                           // The tap lands on the title first, which does not take
                                           // pointers, so it is the panel behind it that has to
                                           // stop the tap.
                                           text.raycastTarget = false;
                                           text.setText("Paused");
                                           // Here the panel and the pause both stand in the way.
                                           // The next two cases take them one at a time, so a
                                           // failure tells which of the two stopped working.
                                           e.setTimeScale(0);
                                       }},
                             CoverCase{"PausedWithNothingOverIt",
                                       [](engine::Engine& e, engine::GameObject&) { e.setTimeScale(0); }},
                             CoverCase{"ThePausePanelWhileRunning",
                                       [](engine::Engine& e, engine::GameObject& canvas) {
                                           // The clock runs in this case, so the image alone has
                                           // to keep the tap from the billboard.
                                           uiObject(e, canvas, "PausePanel", {0.5f, 0.5f}, {4000, 4000})
                                               .addComponent<engine::ui::Image>()
                                               .color = {0, 0, 0, 0.6f};
                                       }},
                             CoverCase{"ADriveButton",
                                       [](engine::Engine& e, engine::GameObject& canvas) {
                                           // The button is centred on the tapped pixel. Its image
                                           // is three quarters transparent, which must not let the
                                           // tap through to the billboard seen behind it.
                                           auto& go = uiObject(e, canvas, "ThrottleButton", {0.5f, 0.5f}, {120, 120});
                                           go.addComponent<engine::ui::Image>().color = {1, 1, 1, 0.25f};
                                           go.addComponent<engine::ui::AxisTouchButton>().axisName = "Vertical";
                                       }},
                             // A confirmation in a corner: while it is open nothing beneath it takes a tap.
                             CoverCase{"AnOpenDialogElsewhere",
                                       [](engine::Engine& e, engine::GameObject& canvas) {
                                           // At a tenth of the screen and 200 by 100 units, the
                                           // card does not reach the middle. Its image therefore
                                           // cannot catch the tap, and the modal component has to.
                                           auto& card = uiObject(e, canvas, "Confirmation", {0.1f, 0.1f}, {200, 100});
                                           card.addComponent<engine::ui::Image>();
                                           card.addComponent<engine::ui::Modal>();
                                       }}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// A headline's tags are the network's text: the caption shows it as sent, the log lines quote it
// so that no tag of it is taken as ours.
TEST_F(NativeRouteTest, AHeadlinesTagsReachTheLogAsText) {
    // This must stay the same text as the headline of "unit-tagged" above. It has a closed tag and
    // one left open, so both kinds pass through the log.
    const std::string headline = "<color=red>Win</color> <b>big";
    Billboard b = billboard("unit-tagged");
    ASSERT_TRUE(run.stepUntil([&] { return applied(b); }));
    run.stepFrames(2);  // the load line, written on the client's thread, arrives at a later frame
    EXPECT_EQ(caption(b).text, headline);
    EXPECT_EQ(count(engine::fitForLog(headline)), 1);
    int quoted = 0;
    // Looks at the whole log: no line may hold a raw tag, and those with the quoted headline are
    // counted. A line adds at most 1, however often it repeats the headline.
    for (const std::string& m : run.messages()) {
        EXPECT_EQ(m.find("<color"), std::string::npos) << m;
        EXPECT_EQ(m.find("<b>"), std::string::npos) << m;
        quoted += m.find(engine::fitForLog(headline)) != std::string::npos;
    }
    EXPECT_EQ(quoted, 2) << "the load line and the headline line";
}

TEST_F(NativeRouteTest, AnAdWithoutImagesShowsTheSurfaceAsItWas) {
    Billboard b = billboard("unit-no-images");
    ASSERT_TRUE(run.stepUntil([&] { return applied(b); }));
    run.stepFrames(2);
    EXPECT_TRUE(b.shown());
    EXPECT_FALSE(b.surface->material().mainTexture());
    EXPECT_TRUE(b.icon->material().mainTexture());
    EXPECT_TRUE(b.badge->material().mainTexture());
    EXPECT_EQ(caption(b).text, "Just Words");
    // No image object: however long it is in view, no impression.
    run.stepFrames(90);
    // The 90 frames are 1.5 s at 60 frames a second, longer than the one second in view that earns
    // an impression when there is an image.
    EXPECT_EQ(report()["adUnits"]["unit-no-images"]["impressions"], 0);
}

TEST_F(NativeRouteTest, AFailedLoadIsLoggedOnceAndTheBillboardStaysHidden) {
    Billboard b = billboard("unit-no-fill");
    ASSERT_TRUE(run.stepUntil([&] { return run.countStartingWith(" not loaded ") > 0; }));
    // Two seconds of frames give a second attempt, or a line repeated every frame, time to show.
    run.stepFrames(120);
    EXPECT_EQ(run.countStartingWith(" not loaded "), 1);
    EXPECT_TRUE(b.hidden());
    EXPECT_TRUE(caption(b).text.empty());
}

// The unit's price of 1.5 comes out as 1500 micros, which is 0.0015 of a dollar: a price for a
// thousand impressions, paid for one.
TEST_F(NativeRouteTest, OneSecondInViewIsOneImpressionPaidInThreeLines) {
    Billboard b = billboard("unit-two-images");
    ASSERT_TRUE(run.stepUntil([&] { return applied(b); }));
    ASSERT_TRUE(run.stepUntil([&] { return run.countStartingWith(" HandleAdPaidEvent") > 0; }));
    run.stepFrames(120);
    const std::vector<std::string> expected = {
        " HandleAdPaidEvent received impression-level ad revenue (in micros): 1500 ", "precision: Precise ",
        "currency: USD "};
    std::vector<std::string> paid;
    const auto messages = run.messages();
    for (std::size_t i = 0; i < messages.size(); ++i) {
        // The slice is the header line and the two after it, so the comparison also checks that
        // the three lines stand together in this order, with no other message between them.
        if (messages[i].starts_with(" HandleAdPaidEvent"))
            paid.assign(messages.begin() + long(i), messages.begin() + long(i) + 3);
    }
    EXPECT_EQ(paid, expected);
    EXPECT_EQ(run.countStartingWith(" HandleAdPaidEvent"), 1) << "one impression, one paid event";
    ASSERT_TRUE(run.stepUntil([&] { return report()["adUnits"]["unit-two-images"]["impressions"] == 1; }));
}

TEST_F(NativeRouteTest, TheApplyStepRunsOncePerAd) {
    Billboard b = billboard("unit-two-images");
    ASSERT_TRUE(run.stepUntil([&] { return applied(b); }));
    // The replaced text is a marker. If the apply step ran again it would write the headline back
    // over it, while `applied()` would be true either way.
    caption(b).text = "changed by the scene";
    run.stepFrames(2);
    EXPECT_EQ(caption(b).text, "changed by the scene");
    EXPECT_EQ(count("Fresh Tyres Weekend"), 1);
    // A step that ran twice could also leave a second collider on the caption, which the text
    // alone would not show.
    int boxes = 0;
    for (auto& component : b.object->transform().child(2).gameObject().components())
        boxes += dynamic_cast<engine::BoxCollider*>(component.get()) != nullptr;
    EXPECT_EQ(boxes, 1);
}

TEST_F(NativeRouteTest, TheLoadHandlersRunOffTheMainThread) {
    // The flag goes up before the billboard exists, so its bid request is sure to wait at the
    // network. Without that the ad could arrive before the test has subscribed, and the handler
    // would never be called.
    holdBids->store(true);
    Billboard b = billboard("unit-two-images");
    // The loader appears once the ad service has named the unit. There is nothing to subscribe to
    // before then.
    ASSERT_TRUE(run.stepUntil([&] { return b.slot->nativeAdLoader() != nullptr; }));
    // The kit's own handler runs first, so the ad may be applied before this one has run; and the
    // worker may call it after the test: what it writes outlives the test.
    struct Seen {
        // The worker writes these and the main thread polls them, hence the atomics.
        std::atomic<bool> offMain{false}, called{false};
    };
    const auto seen = std::make_shared<Seen>();
    const auto main = std::this_thread::get_id();
    b.slot->nativeAdLoader()->onNativeAdLoaded.subscribe([seen, main](const auto&, const auto&) {
        // Stored before `called`, so once the main thread sees `called` as true this value is
        // final. In the other order the test could read the initial false.
        seen->offMain = std::this_thread::get_id() != main;
        seen->called = true;
    });
    bidsHeld->release();
    ASSERT_TRUE(run.stepUntil([&] { return applied(b); }));
    EXPECT_TRUE(run.stepUntil([&] { return seen->called.load(); }));
    EXPECT_TRUE(seen->offMain);
}

TEST_F(NativeRouteTest, AFailureInTheApplyStepIsLoggedAndNotTriedAgain) {
    auto script = exchange.script();
    script.adUnitStatus = 200;
    script.adUnitBody = adUnitReply("unit-two-images");
    exchange.setScript(script);
    // Child 2 without a text mesh.
    auto& object = run.engine().createObject("Broken");
    object.addComponent<engine::MeshFilter>().mesh = engine::primitives::quad(3, 2.5f);
    object.addComponent<engine::MeshRenderer>();
    // Children are numbered in the order they are created, so the logo is 0, the badge 1 and the
    // object named "text" 2, where the route looks for the caption.
    for (const char* child : {"logo", "AdChoices"}) {
        auto& part = run.engine().createObject(child, &object);
        part.addComponent<engine::MeshFilter>().mesh = engine::primitives::quad(0.5f, 0.5f);
        part.addComponent<engine::MeshRenderer>();
    }
    run.engine().createObject("text", &object);
    auto& slot = object.addComponent<VorsaSdkScript::Display::VorsaAdRequest>();
    slot.width = 300;
    slot.height = 250;
    // `applied()` cannot be used here because there is no text mesh to read. The slot holding an
    // ad is the sign that the apply step has something to fail on.
    ASSERT_TRUE(run.stepUntil([&] { return slot.holdsNativeAd(); }));
    run.stepFrames(30);
    int failures = 0;
    for (const auto& line : run.lines()) failures += line.type == engine::LogType::Exception;
    // Thirty frames with the ad still held and one exception line: the step is given up after its
    // first failure and does not fail afresh in each frame.
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(object.getComponent<engine::MeshRenderer>()->enabled()) << "the visibility step goes on";
}

// --- VorsaGamRoute --------------------------------------------------------------------------

struct Faces {
    // Plain pointers to objects the engine owns; they stay usable as long as the engine does and
    // the objects are not destroyed.
    engine::GameObject* image;
    engine::GameObject* logo;
    engine::GameObject* text;
};

Faces faces(engine::Engine& e) {
    Faces f{};
    // The loop runs over the addresses of the two fields, so it can fill them in and tell them
    // apart by comparing with `&f.image`.
    for (auto* slot : {&f.image, &f.logo}) {
        *slot = &e.createObject(slot == &f.image ? "Image" : "Logo");
        (*slot)->addComponent<engine::MeshFilter>().mesh = engine::primitives::quad(1, 1);
        (*slot)->addComponent<engine::MeshRenderer>();
    }
    f.text = &e.createObject("Text");
    // A size of 2 is unlike the 0.4 and 0.5 that the other placements set, so a test can tell
    // whether `LoadAd` touched it.
    f.text->addComponent<engine::TextMesh>().characterSize = 2;
    return f;
}

TEST_F(NativeRouteTest, LoadAdCalledEveryFrameAppliesTheAdOnce) {
    VorsaGamRoute route(run.engine());
    const Faces f = faces(run.engine());
    route.InitializeAd("unit-two-images");
    EXPECT_EQ(count("initi "), 1);
    ASSERT_TRUE(run.stepUntil([&] {
        // The condition itself makes the call, so `LoadAd` is also called while the ad is still on
        // its way, and those calls must pass without effect.
        route.LoadAd({f.image}, f.logo, f.text);
        return route.AdLoaded && !f.text->getComponent<engine::TextMesh>()->text.empty();
    }));
    for (int frame = 0; frame < 5; ++frame) {
        route.LoadAd({f.image}, f.logo, f.text);
        run.stepFrames(1);
    }
    const auto& text = *f.text->getComponent<engine::TextMesh>();
    EXPECT_EQ(text.text, "Fresh Tyres Weekend");
    // The colour is black with an alpha of 0, where the billboard and the fixed placements end
    // with an alpha of 1.
    EXPECT_EQ(text.color, (engine::Color{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(text.characterSize, 2) << "size and anchor as they were";
    EXPECT_EQ(f.image->getComponent<engine::MeshRenderer>()->material().mainTexture()->width(), 60);
    EXPECT_EQ(f.logo->getComponent<engine::MeshRenderer>()->material().mainTexture()->width(), 16);
    EXPECT_EQ(count(" loaded"), 1);
    EXPECT_EQ(count("image texture RGBA32"), 1);
    // This route writes the headline twice per ad and the billboard once. The further calls above
    // would raise the count if any of them applied the ad again.
    EXPECT_EQ(count("Fresh Tyres Weekend"), 2);
    EXPECT_EQ(count("registered"), 1);
}

TEST_F(NativeRouteTest, LoadAdWithoutImageObjectsFailsAfterTheIconAndHeadline) {
    VorsaGamRoute route(run.engine());
    const Faces f = faces(run.engine());
    route.InitializeAd("unit-two-images");
    // Waits without calling `LoadAd`, so that the call below is the first to find the ad.
    ASSERT_TRUE(run.stepUntil([&] { return bool(route.unifiedNativeAdLoaded); }));
    // The icon and the headline are set before the empty list is noticed, so they stay in place
    // after the throw.
    EXPECT_THROW(route.LoadAd({}, f.logo, f.text), std::invalid_argument);
    EXPECT_EQ(f.text->getComponent<engine::TextMesh>()->text, "Fresh Tyres Weekend");
    EXPECT_TRUE(f.logo->getComponent<engine::MeshRenderer>()->material().mainTexture());
    EXPECT_NO_THROW(route.LoadAd({f.image}, f.logo, f.text)) << "the ad was taken; nothing waits";
    // The failed call used the ad up. A later call with a proper list has nothing to apply, so the
    // image object stays bare.
    EXPECT_FALSE(f.image->getComponent<engine::MeshRenderer>()->material().mainTexture());
}

TEST_F(NativeRouteTest, AFailedLoadOfTheRouteIsLogged) {
    VorsaGamRoute route(run.engine());
    route.InitializeAd("unit-no-fill");
    ASSERT_TRUE(run.stepUntil([&] { return run.countStartingWith("failed") > 0; }));
    EXPECT_FALSE(route.AdLoaded);
    EXPECT_FALSE(route.unifiedNativeAdLoaded);
}

// --- Pimp and Pmp -----------------------------------------------------------------------------

engine::GameObject& clickableQuad(engine::Engine& e, const char* name, engine::Vector3 at,
                                  engine::GameObject* parent = nullptr) {
    auto& object = e.createObject(name, parent);
    // The position is relative to the parent. An icon at {0, -1.2, 0} under a sign at {-0.6, 0, 0}
    // stands at {-0.6, -1.2, 0} in the world; without a parent the two are the same.
    object.transform().setLocalPosition(at);
    object.addComponent<engine::MeshFilter>().mesh = engine::primitives::quad(1, 1);
    object.addComponent<engine::MeshRenderer>();
    object.addComponent<engine::BoxCollider>().setSize({1, 1, 0.02f});
    return object;
}

TEST_F(NativeRouteTest, APmpShowsTheAdOnItsObjectAndItsTwoChildren) {
    auto& sign = clickableQuad(run.engine(), "Sign", {0, 0, 0});
    auto& icon = clickableQuad(run.engine(), "Icon", {-1, 0, 0}, &sign);
    // Created after the icon, which makes it the second child. The placement is given neither
    // child by name; it finds them below its own object.
    auto& text = run.engine().createObject("Caption", &sign);
    text.addComponent<engine::TextMesh>();
    sign.addComponent<Pmp>().AdUnitId = "unit-two-images";
    // No frame has been stepped yet, so this line is written before the placement's first frame.
    EXPECT_EQ(count("Initialized "), 1);
    ASSERT_TRUE(run.stepUntil([&] { return !text.getComponent<engine::TextMesh>()->text.empty(); }));
    run.stepFrames(2);
    EXPECT_EQ(sign.getComponent<engine::MeshRenderer>()->material().mainTexture()->width(), 60);
    EXPECT_EQ(icon.getComponent<engine::MeshRenderer>()->material().mainTexture()->width(), 16);
    const auto& caption = *text.getComponent<engine::TextMesh>();
    EXPECT_EQ(caption.text, "Fresh Tyres Weekend");
    EXPECT_FLOAT_EQ(caption.characterSize, 0.5f);
    EXPECT_EQ(caption.anchor, engine::TextAnchor::MiddleCenter);
    EXPECT_EQ(caption.color, (engine::Color{0, 0, 0, 1}));
    EXPECT_EQ(count("registered"), 1);
    EXPECT_EQ(count("Fresh Tyres Weekend"), 1);
}

// The scene's image objects stay ahead of the one the Pmp appends: the first of them shows the
// image, and the Pmp's own surface counts as the ad without showing it.
TEST_F(NativeRouteTest, APmpWhoseImageListHasEntriesShowsTheImageOnTheFirstOfThem) {
    auto& e = run.engine();
    // The quads are 1 wide, so the poster covers 0.7 to 1.7 and the sign -1.1 to -0.1. They do not
    // overlap, and the tap further down can hit the sign alone.
    auto& poster = clickableQuad(e, "Poster", {1.2f, 0, 0});
    auto& sign = clickableQuad(e, "Sign", {-0.6f, 0, 0});
    clickableQuad(e, "Icon", {0, -1.2f, 0}, &sign);
    auto& text = e.createObject("Caption", &sign);
    text.addComponent<engine::TextMesh>();
    auto& placement = sign.addComponent<Pmp>();
    placement.AdUnitId = "unit-two-images";
    // Set before the first frame, so the placement finds the list filled when it adds its own
    // object to the end.
    placement.ImageTx = {&poster};
    ASSERT_TRUE(run.stepUntil([&] { return !text.getComponent<engine::TextMesh>()->text.empty(); }));
    run.stepFrames(2);
    EXPECT_EQ(placement.ImageTx, (std::vector<engine::GameObject*>{&poster, &sign}));
    ASSERT_TRUE(poster.getComponent<engine::MeshRenderer>()->material().mainTexture());
    EXPECT_EQ(poster.getComponent<engine::MeshRenderer>()->material().mainTexture()->width(), 60);
    EXPECT_FALSE(sign.getComponent<engine::MeshRenderer>()->material().mainTexture());
    EXPECT_EQ(count("registered"), 1);

    auto* camera = e.find("Camera")->getComponent<engine::Camera>();
    const auto& app = e.application();
    const engine::Vector3 at =
        camera->worldToViewportPoint(sign.transform().position(), camera->aspect(app.screenWidth, app.screenHeight));
    tap(at.x * static_cast<float>(app.screenWidth), (1 - at.y) * static_cast<float>(app.screenHeight));
    run.stepFrames(2);
    // The tap went to the sign, which shows no image; the click proves that it was registered with
    // the ad all the same.
    EXPECT_EQ(run.countStartingWith("ad Clicked"), 1);
}

// A Pimp whose two image objects stand side by side in front of the camera; only the first
// shows the image, both count as the ad.
class PimpTest : public NativeRouteTest {
protected:
    // With quads 1 wide, First covers -1.1 to -0.1 and Second 0.1 to 1.1, so a tap at the centre
    // of one cannot hit the other. The placement sits on an empty object and is given its faces
    // through its fields.
    PimpTest() {
        auto& e = run.engine();
        first = &clickableQuad(e, "First", {-0.6f, 0, 0});
        second = &clickableQuad(e, "Second", {0.6f, 0, 0});
        icon = &clickableQuad(e, "Icon", {0, -1.2f, 0});
        text = &e.createObject("Caption");
        text->transform().setPosition({0, 1.2f, 0});
        auto& placement = e.createObject("Placement").addComponent<Pimp>();
        placement.AdUnitId = "unit-two-images";
        placement.icon = icon;
        placement.text = text;
        placement.ImageTx = {first, second};
    }
    bool shown() {
        // The caption is created without a text mesh and the placement adds one, so until then
        // there is no component to read.
        auto* mesh = text->getComponent<engine::TextMesh>();
        return mesh && !mesh->text.empty();
    }
    // The screen pixel (from the top-left) where a world point shows.
    engine::Vector2 pixelOf(engine::Vector3 world) {
        auto* camera = run.engine().find("Camera")->getComponent<engine::Camera>();
        const auto& app = run.engine().application();
        const engine::Vector3 v =
            camera->worldToViewportPoint(world, camera->aspect(app.screenWidth, app.screenHeight));
        // Viewport heights are counted from the bottom and taps from the top, hence 1 - y. On a
        // screen of 800 by 600, a viewport point of (0.25, 0.75) becomes pixel (200, 150).
        return {v.x * static_cast<float>(app.screenWidth), (1 - v.y) * static_cast<float>(app.screenHeight)};
    }

    engine::GameObject *first = nullptr, *second = nullptr, *icon = nullptr, *text = nullptr;
};

TEST_F(PimpTest, OnlyTheFirstImageObjectShowsTheImageAndBothAreTheAd) {
    ASSERT_TRUE(run.stepUntil([&] { return shown(); }));
    run.stepFrames(2);
    EXPECT_EQ(first->getComponent<engine::MeshRenderer>()->material().mainTexture()->width(), 60);
    EXPECT_FALSE(second->getComponent<engine::MeshRenderer>()->material().mainTexture());
    EXPECT_EQ(text->getComponent<engine::TextMesh>()->characterSize, 0.5f);
    EXPECT_EQ(count("registered"), 1);

    // Aims at the object that shows no image, since a click on the first would not prove that the
    // second counts.
    const engine::Vector2 at = pixelOf(second->transform().position());
    tap(at.x, at.y);
    run.stepFrames(2);
    EXPECT_EQ(run.countStartingWith("ad Clicked"), 1);
    EXPECT_EQ(run.countStartingWith("ad opening"), 1);
    ASSERT_TRUE(run.stepUntil([&] { return report()["adUnits"]["unit-two-images"]["clicks"] == 1; }));
}

TEST_F(PimpTest, ClicksImpressionsAndOpeningsAreLogged) {
    ASSERT_TRUE(run.stepUntil([&] { return shown(); }));
    // A tap beside the ad is nobody's click.
    tap(5, 5);
    run.stepFrames(2);
    EXPECT_EQ(run.countStartingWith("ad Clicked"), 0);

    const engine::Vector2 at = pixelOf(first->transform().position());
    tap(at.x, at.y);
    run.stepFrames(2);
    EXPECT_EQ(run.countStartingWith("ad Clicked"), 1);
    EXPECT_EQ(run.countStartingWith("ad opening"), 1);
    ASSERT_TRUE(run.stepUntil([&] { return run.countStartingWith("impression mapping ") > 0; }));
    // The impression line is there already; two more seconds in view must not add another.
    run.stepFrames(120);
    EXPECT_EQ(run.countStartingWith("impression mapping "), 1);
    // Subscribed once: one line per event.
    tap(at.x, at.y);
    run.stepFrames(2);
    // One more tap adds one line. Handlers subscribed again in each frame would have multiplied
    // the lines.
    EXPECT_EQ(run.countStartingWith("ad Clicked"), 2);
}

}  // namespace
