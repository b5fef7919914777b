#pragma once
// The client's private parts, shared by its source files.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/device_info.hpp"
#include "engine/core/frame_service.hpp"
#include "engine/core/math.hpp"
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

// Bytes of decoded pixels held by a client's ads, which may outlive the client. Any thread.
struct PixelBudget {
    std::atomic<std::size_t> used{0};

    // Takes `bytes` unless that would put `used` past `limit`; whether it did.
    bool take(std::size_t bytes, std::size_t limit);
};

// A share of a PixelBudget, given back when it goes.
class PixelCharge {
public:
    PixelCharge() = default;
    PixelCharge(std::shared_ptr<PixelBudget> budget, std::size_t bytes) : budget_(std::move(budget)), bytes_(bytes) {}
    PixelCharge(PixelCharge&& other) noexcept
        : budget_(std::move(other.budget_)), bytes_(std::exchange(other.bytes_, 0)) {}
    PixelCharge& operator=(PixelCharge&& other) noexcept {
        if (this != &other) {
            shrinkTo(0);
            budget_ = std::move(other.budget_);
            bytes_ = std::exchange(other.bytes_, 0);
        }
        return *this;
    }
    ~PixelCharge() { shrinkTo(0); }

    // Gives back all but `bytes` of the share (never grows it).
    void shrinkTo(std::size_t bytes);

private:
    std::shared_ptr<PixelBudget> budget_;
    std::size_t bytes_ = 0;
};

// Jobs run in order on threads of the queue's own, started as jobs come, up to a count per post.
class JobQueue {
public:
    JobQueue() = default;
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;
    ~JobQueue() {
        close();
        join();
    }

    void post(std::function<void()> job, int maxThreads);
    // Takes no more jobs (a later post is dropped); the threads run what is queued, then end.
    void close();
    // Whether the queue runs dry (nothing queued, nothing running) within `grace`.
    bool waitIdle(std::chrono::milliseconds grace);
    // Drops the jobs not yet started.
    void dropQueued();
    void join();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> jobs_;  // guarded by mutex_
    std::vector<std::thread> threads_;        // guarded by mutex_
    int busy_ = 0;                            // guarded by mutex_
    bool stopping_ = false;                   // guarded by mutex_
};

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
    std::vector<PixelCharge> pixels;  // the decoded images' share of the client's budget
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
    // The load fails as an invalid request, reported on a worker as every outcome is.
    void failLater(const std::shared_ptr<AdLoader::State>& loader, const char* why);
    bool registerObject(NativeAd::State& ad, GameObject* object, AdRole role);
    void objectGone(NativeAd::State& ad, AdObjectMarker& marker);
    // The ad's objects are gone or the ad is: the time-in-view tracker goes, tracking ends.
    void release(NativeAd::State& ad);
    // The ad itself is going: its markers let go of it, then release().
    void forget(NativeAd::State& ad);
    void untrack(NativeAd::State& ad);
    void sendTrackers(const std::vector<std::string>& urls);  // on the trackers' queue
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
    void post(std::function<void()> job);  // on the workers' queue
    void runLoad(const std::shared_ptr<AdLoader::State>& loader, BidRequestFacts facts, const ClientSettings& settings);
    std::shared_ptr<NativeAd> makeAd(const std::shared_ptr<AdLoader::State>& loader, NativeMarkup markup,
                                     const ClientSettings& settings, LoadAdError& error);
    struct ImageFetch;
    ImageFetch fetchImage(const std::string& url, const http::ImageLimits& limits, const ClientSettings& settings,
                          std::chrono::steady_clock::time_point deadline);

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
    std::optional<DeviceFacts> device;  // read at the first load, with deviceId
    std::string deviceId;

    // Any thread.
    Privacy requestPrivacy() const;  // the game's, with the player's choice folded in
    mutable std::mutex privacyMutex;
    Privacy privacy;              // guarded by privacyMutex
    bool personalisedAds = true;  // guarded by privacyMutex

    std::shared_ptr<PixelBudget> pixelBudget = std::make_shared<PixelBudget>();
    JobQueue workers;   // loads and link openers
    JobQueue trackers;  // trackers only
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
