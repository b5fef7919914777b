#pragma once
// The client's private parts, shared by its source files.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/component.hpp"
#include "engine/frame_service.hpp"
#include "engine/math.hpp"
#include "engine/nativeads/native_ads.hpp"
#include "engine/nativeads/native_response.hpp"

namespace engine {
class Camera;
class Mesh;
class MeshFilter;
class MeshRenderer;
}  // namespace engine

namespace engine::nativeads {

// What ads and loaders, which may outlive their client, know of it: null once it is gone.
struct ClientLink {
    std::mutex mutex;
    Client::Impl* impl = nullptr;  // guarded by mutex
    const std::thread::id mainThread = std::this_thread::get_id();
};

enum class AdRole { Image, Icon, Headline, AdChoices };

class AdObjectMarker;

// A loader's side that its loads and ads hold: raising its events goes through here, so none is
// raised once the loader is gone (~AdLoader takes the lock, so it waits for a running handler).
struct AdLoader::State {
    std::recursive_mutex mutex;  // recursive: a handler may destroy its own loader
    AdLoader* owner = nullptr;   // guarded by mutex
    std::string adUnitId;
    bool native = false;
    std::shared_ptr<ClientLink> link;

    template <class F>
    void withOwner(F&& call) {
        const std::lock_guard lock(mutex);
        if (owner) call(*owner);
    }
};

// The face of an image object's mesh, in the mesh's own space, worked out once per mesh.
struct MeshFace {
    const Mesh* mesh = nullptr;
    Vector3 corner{};  // the face's corner at grid (0, 0)
    Vector3 edgeU{}, edgeV{};
    Vector3 normal{};  // unit length, towards the front
};

struct NativeAd::State {
    std::shared_ptr<ClientLink> link;
    std::shared_ptr<AdLoader::State> loader;
    std::string adUnitId;
    NativeMarkup markup;
    std::vector<std::shared_ptr<Texture>> images;
    std::shared_ptr<Texture> icon;
    std::shared_ptr<Texture> adChoices;
    std::weak_ptr<NativeAd> self;

    // Main thread only from here on.
    struct Registration {
        GameObject* object;
        AdRole role;
        AdObjectMarker* marker;
        MeshFace face;
        // An image object's parts once found (an object keeps its components for life).
        const MeshRenderer* renderer = nullptr;
        const MeshFilter* filter = nullptr;
        // Whether half of it was in sight at the last sight lines, and on screen last frame.
        bool inSight = false;
        bool onScreen = false;
        // The face in the world, as of the transform's change count `placedAt` (recomputed when
        // the object or a parent moves, or the mesh changes).
        bool placed = false;
        std::uint64_t placedAt = 0;
        Vector3 corner{}, edgeU{}, edgeV{};
        Vector3 front{};  // across the face, towards its front
    };
    std::vector<Registration> objects;
    std::atomic<bool> everRegistered{false};  // read by ~NativeAd on any thread
    bool released = false;                    // the time-in-view tracker has gone
    double secondsInView = 0;
    double continuousSeconds = 0;
    bool impression = false;

    // The registration that `object` is or lies under, nearest first; null when none.
    const Registration* registrationOf(const GameObject& object) const;
    // Whether `object` is one of the registered objects or lies under one.
    bool owns(const GameObject& object) const { return registrationOf(object) != nullptr; }
};

// Put on each registered object: its destructor tells the ad that the object is gone, so the
// client never touches a dead object. A copy (an instantiated clone) tracks nothing.
class AdObjectMarker : public ComponentOf<AdObjectMarker, Component> {
public:
    AdObjectMarker() = default;
    AdObjectMarker(const AdObjectMarker& other) : ComponentOf(other) {}
    ~AdObjectMarker() override;

    NativeAd::State* ad = nullptr;  // null once the ad is gone
};

struct Client::Impl final : FrameService {
    explicit Impl(Engine& engine);
    ~Impl() override;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // --- main thread
    void poll() override;
    void startLoad(const std::shared_ptr<AdLoader::State>& loader);
    bool registerObject(NativeAd::State& ad, GameObject* object, AdRole role);
    void objectGone(NativeAd::State& ad, AdObjectMarker& marker);
    // The ad's objects are gone or the ad is: the time-in-view tracker goes, tracking ends.
    void release(NativeAd::State& ad);
    // The ad itself is going: its markers let go of it, then release().
    void forget(NativeAd::State& ad);
    void untrack(NativeAd::State& ad);
    void sendTrackers(const std::vector<std::string>& urls);
    void openLink(const std::string& url);

    // --- tracking (tracking.cpp)
    Camera* playerCamera() const;
    void measure(Camera& camera);
    void handleTaps(Camera& camera);
    struct Sight;
    bool halfVisible(const NativeAd::State& ad, NativeAd::State::Registration& image, const Sight& sight,
                     std::size_t turn);
    // Brings the registration's face in the world up to date; false when its object shows no mesh.
    static bool placeFace(NativeAd::State::Registration& r);
    static unsigned outcode(const Sight& sight, Vector3 point);
    static bool inFrustum(const Sight& sight, Vector3 point);
    bool unobstructed(const NativeAd::State& ad, const Sight& sight, Vector3 to) const;
    void countImpression(NativeAd::State& ad);
    void click(NativeAd::State& ad, AdRole role);

    // --- workers
    void post(std::function<void()> job);
    void workerLoop();
    void runLoad(const std::shared_ptr<AdLoader::State>& loader, const BidRequestFacts& facts,
                 const ClientSettings& settings);
    std::shared_ptr<NativeAd> makeAd(const std::shared_ptr<AdLoader::State>& loader, NativeMarkup markup,
                                     const ClientSettings& settings, LoadAdError& error);

    Engine& engine;
    ClientSettings settings;
    std::shared_ptr<ClientLink> link = std::make_shared<ClientLink>();
    std::shared_ptr<Texture> adChoicesLogo;

    std::vector<std::function<void(const InitializationStatus&)>> initHandlers;

    // Registered ads whose last owner let go on another thread: released on the next poll.
    void adoptOrphan(std::unique_ptr<NativeAd::State> state);
    void releaseOrphans();
    std::mutex orphanMutex;
    std::vector<std::unique_ptr<NativeAd::State>> orphans;  // guarded by orphanMutex
    std::atomic<bool> anyOrphans{false};

    std::mt19937_64 requestIds{std::random_device{}()};
    std::string deviceId, osDescription;  // worked out at the first load

    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<std::function<void()>> jobs;  // guarded by mutex
    std::vector<std::thread> workers;        // started with the first job
    int busyWorkers = 0;                     // guarded by mutex
    bool stopping = false;                   // guarded by mutex
    std::atomic<bool> loadsCancelled{false};
    std::atomic<bool> trackersCancelled{false};
    std::atomic<int> inFlight{0};

    std::vector<NativeAd::State*> tracked;  // ads with registered objects; nulls while iterating
    double sightDue = 0;                    // game time of the next round of sight lines
    std::uint64_t sightRounds = 0;          // rounds so far
    bool iterating = false;
};

// The client's own AdChoices badge: a small "i" on a rounded badge.
std::shared_ptr<Texture> makeAdChoicesLogo();

}  // namespace engine::nativeads
