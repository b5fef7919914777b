#pragma once
// The native-ads client: loads native ads for ad unit ids from an ad network that speaks OpenRTB
// 2.6 with OpenRTB Native 1.2 markup, on worker threads of its own, and measures what becomes of
// each ad once its objects are registered: an impression when at least half of a registered image
// object has been in view of the player's camera for one continuous second of running game, a
// click when a tap's ray from that camera hits a registered object. Each is reported to the ad
// network's trackers and raised as an event.
//
// Threads: *ad loaded* and *failed to load* are raised on a worker thread of the client, never on
// the main thread; *clicked*, *impression*, *opening* and *paid* are raised on the main thread,
// inside the engine's frame. Every other call is made on the main thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/http/settings.hpp"
#include "engine/nativeads/privacy.hpp"
#include "engine/platform/link_opener.hpp"

namespace engine {
class Engine;
class GameObject;
class Texture;
}  // namespace engine

namespace engine::nativeads {

struct ClientSettings {
    // The ad network's bid endpoint: the client POSTs its OpenRTB bid requests here. The game gives
    // it; while it is empty every load fails as an invalid request.
    std::string networkUrl;
    // The product part of the requests' user agent, as the game names itself ("Game/1.4.0"); the
    // client adds the platform's part ("(X11; Linux x86_64)").
    std::string userAgentProduct;
    // The device's address as the game knows it (`device.ip`, or `ipv6` when it holds a ':'); empty:
    // none is sent and the network takes the address the request comes from.
    std::string deviceIp;
    // Every request is marked as a test (`test` 1): networks answer it but bill nothing.
    bool testAds = false;
    // Open a clicked ad's link (http and https only) with `linkOpener`; when false the opening is
    // only logged.
    bool openLinks = true;
    // What opens the links; none: the desktop's opener, and only when the game has a window
    // (without one the opening is only logged).
    std::shared_ptr<LinkOpener> linkOpener;
    // Worker threads that load ads (the bid, then the ad's images) and open links.
    int workerThreads = 4;
    // Threads of the trackers' own queue (impressions, clicks, time in view), so that no load holds
    // a tracker back.
    int trackerThreads = 2;
    // Of an ad's images the client downloads and decodes only those shown: the first main image and
    // the icon, both at once, within one `http.totalTimeout`. An image larger than its limit here
    // is refused from its header (these stand for `http.imageLimits`), and the load fails as it
    // does when an image cannot be downloaded.
    http::ImageLimits imageLimits{2048, 2048};
    http::ImageLimits iconLimits{512, 512};
    // Bytes of decoded pixels (4 a pixel) the client's ads may hold at once, given back when an ad
    // goes. An image being decoded counts twice (the decoder's buffer and the texture) until its
    // texture is made. An image that would go past it fails its load.
    std::size_t decodedImageBudget = std::size_t{48} * 1024 * 1024;
    // The longest bid reply and image the client takes (each replaces `http.maxBodyBytes` there):
    // bid replies run to a few KB and ad images to a few hundred, and a reply is held whole, and
    // parsed, while it is read.
    std::size_t maxReplyBytes = std::size_t{256} * 1024;
    std::size_t maxImageBytes = std::size_t{2} * 1024 * 1024;
    // Timeouts and limits of every exchange with the ad network.
    http::Settings http = [] {
        http::Settings s;
        s.connectTimeout = std::chrono::milliseconds{5'000};
        s.totalTimeout = std::chrono::milliseconds{10'000};
        return s;
    }();
};

// An event of `Sender` with arguments `Args`. Subscribing and raising may happen on any thread;
// a handler runs on the thread that raises the event.
template <class Sender, class Args>
class Event {
public:
    using Handler = std::function<void(const Sender& sender, const Args& args)>;

    void subscribe(Handler handler) {
        const std::lock_guard lock(mutex_);
        handlers_.push_back(std::make_shared<Handler>(std::move(handler)));
    }
    // Called by the client. Handlers subscribed while it runs hear the next event.
    void raise(const Sender& sender, const Args& args) const {
        std::vector<std::shared_ptr<Handler>> handlers;
        {
            const std::lock_guard lock(mutex_);
            handlers = handlers_;
        }
        for (const auto& handler : handlers) (*handler)(sender, args);
    }
    std::size_t handlerCount() const {
        const std::lock_guard lock(mutex_);
        return handlers_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Handler>> handlers_;
};

// How exact a paid event's value is.
enum class PrecisionType { Unknown, Estimated, PublisherProvided, Precise };
// "Unknown", "Estimated", "PublisherProvided", "Precise".
const char* precisionTypeName(PrecisionType precision);

// What an impression earned: the amount in micros of the currency (1'000'000 micros = 1 unit).
struct AdValue {
    PrecisionType precision = PrecisionType::Unknown;
    std::int64_t valueMicros = 0;
    std::string currencyCode;  // ISO 4217, e.g. "USD"
};

struct AdValueEventArgs {
    AdValue adValue;
    std::string toString() const;
};

// Plain event arguments (clicked, impression, opening).
struct EventArgs {
    std::string toString() const;
};

// Why a load failed.
struct LoadAdError {
    enum Code { InternalError = 0, InvalidRequest = 1, NetworkError = 2, NoFill = 3 };
    Code code = InternalError;
    std::string message;  // safe to log: no control characters
    std::string toString() const;
};

struct AdFailedToLoadEventArgs {
    LoadAdError loadAdError;
    std::string toString() const;
};

// Told when initialisation is over.
struct InitializationStatus {
    std::string networkUrl;
};

// A request with no options.
struct AdRequest {};

class NativeAd;

struct NativeAdEventArgs {
    std::shared_ptr<NativeAd> nativeAd;
    std::string toString() const;
};

// A loaded native ad. Its contents never change; its textures are pixel data that the renderer
// uploads on the main thread when they are first drawn.
class NativeAd {
public:
    ~NativeAd();
    NativeAd(const NativeAd&) = delete;
    NativeAd& operator=(const NativeAd&) = delete;

    const std::string& adUnitId() const;
    const std::string& getHeadlineText() const;
    const std::string& getAdvertiserText() const;  // the sponsored-by text; empty when the ad has none
    // The first main image the ad lists, the one shown: empty when it lists none. The client
    // downloads no other.
    const std::vector<std::shared_ptr<Texture>>& getImageTextures() const;
    // Null when the ad has no icon.
    std::shared_ptr<Texture> getIconTexture() const;
    // The client's own AdChoices badge.
    std::shared_ptr<Texture> getAdChoicesLogoTexture() const;

    // Registration, on the main thread. An object stays registered until it or the ad is
    // destroyed. Registering a null object returns false; an object can be clicked only when it
    // carries a collider. The image objects are the ones whose visibility counts the impression.
    int registerImageGameObjects(const std::vector<GameObject*>& objects);  // how many were registered
    bool registerIconImageGameObject(GameObject* object);
    bool registerHeadlineTextGameObject(GameObject* object);
    bool registerAdChoicesLogoGameObject(GameObject* object);

    // Raised once, on the main thread, right after the impression: the winning bid's price per
    // impression.
    Event<NativeAd, AdValueEventArgs> onPaidEvent;

    // The measure so far: seconds in view (half or more of an image object visible), and whether
    // the impression has been counted.
    double secondsInView() const;
    bool impressionRecorded() const;

    struct State;

private:
    friend class Client;
    explicit NativeAd(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

class AdLoader;

// The client of one engine (an engine extension): its settings, workers and the tracking of every
// registered ad, done on each frame.
class Client {
public:
    explicit Client(Engine& engine);
    ~Client();  // cancels loads in flight, sends the trackers still queued (briefly), joins its workers
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Takes effect for loads started after it.
    void configure(ClientSettings settings);
    const ClientSettings& settings() const;

    // The privacy signals of every request. Any thread, at any time: the next request built carries
    // them. A value that fails `privacyError` is refused (the one in place stays) and the reason
    // returned; empty when it is taken.
    [[nodiscard]] std::string setPrivacy(Privacy privacy);
    Privacy privacy() const;
    // The player's choice of personalised ads (on at first). Off limits ad tracking as
    // `Privacy::limitAdTracking` does; the game's privacy still limits it when this is on. Any thread.
    void setPersonalisedAds(bool personalised);
    bool personalisedAds() const;

    // Starts the client. The completion handler runs on the main thread in a later frame. Calling
    // it again is harmless: the client starts once, and every handler is told.
    void initialize(std::function<void(const InitializationStatus&)> onComplete);

    // For tests and tools: loads not yet reported, and ads whose objects are tracked.
    int loadsInFlight() const;
    std::size_t trackedAds() const;
    // Bytes of decoded pixels held against `decodedImageBudget`.
    std::size_t decodedImageBytes() const;

    struct Impl;

private:
    friend class AdLoader;
    friend class NativeAd;
    std::unique_ptr<Impl> impl_;
};

// The engine's client, made on first use.
Client& client(Engine& engine);

// Loads native ads for one ad unit. After the loader is destroyed none of its handlers runs (a
// destructor that meets a handler running on a worker waits for it).
class AdLoader {
public:
    class Builder {
    public:
        Builder(Engine& engine, std::string adUnitId);
        Builder& forNativeAd();
        // A loader whose events can be subscribed before it loads. Without forNativeAd() every
        // load fails as an invalid request.
        std::unique_ptr<AdLoader> build();

    private:
        Engine& engine_;
        std::string adUnitId_;
        bool native_ = false;
    };

    ~AdLoader();
    AdLoader(const AdLoader&) = delete;
    AdLoader& operator=(const AdLoader&) = delete;

    const std::string& adUnitId() const;

    // Exactly one of onNativeAdLoaded or onAdFailedToLoad follows each load, later, on a worker thread.
    void loadAd(const AdRequest& request);

    Event<AdLoader, NativeAdEventArgs> onNativeAdLoaded;
    Event<AdLoader, AdFailedToLoadEventArgs> onAdFailedToLoad;
    // On the main thread, for the ads this loader loaded.
    Event<AdLoader, EventArgs> onAdClicked;
    Event<AdLoader, EventArgs> onAdImpression;
    Event<AdLoader, EventArgs> onAdOpening;

    struct State;

private:
    AdLoader(Engine& engine, std::string adUnitId, bool native);
    std::shared_ptr<State> state_;
};

}  // namespace engine::nativeads
