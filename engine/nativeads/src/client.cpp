// The client: its workers, loads, registrations, trackers and links.

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "client_impl.hpp"
#include "engine/device_info.hpp"
#include "engine/engine.hpp"
#include "engine/http/client.hpp"
#include "engine/http/image.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/texture.hpp"
#include "engine/text.hpp"

extern char** environ;

namespace engine::nativeads {

namespace {
constexpr auto kTrackerGrace = std::chrono::milliseconds{1'000};
constexpr const char* kUserAgent = "racer-nativeads/1.0";

LoadAdError loadError(LoadAdError::Code code, const std::string& message) {
    return {code, withoutControlCharacters(message)};
}
}  // namespace

Client::Impl::Impl(Engine& e) : engine(e), adChoicesLogo(makeAdChoicesLogo()) { link->impl = this; }

Client::Impl::~Impl() {
    {
        const std::lock_guard lock(link->mutex);
        link->impl = nullptr;
    }
    releaseOrphans();
    iterating = true;
    for (NativeAd::State* ad : tracked)
        if (ad) release(*ad);
    tracked.clear();
    loadsCancelled.store(true, std::memory_order_release);
    std::unique_lock lock(mutex);
    stopping = true;
    wake.notify_all();
    // Loads end at once; trackers still queued get a short grace, then whatever is left goes.
    if (!idle.wait_for(lock, kTrackerGrace, [this] { return jobs.empty() && busyWorkers == 0; })) {
        trackersCancelled.store(true, std::memory_order_release);
        jobs.clear();
    }
    lock.unlock();
    for (std::thread& t : workers) t.join();
}

// ---------------------------------------------------------------- main thread

void Client::Impl::poll() {
    if (anyOrphans.load(std::memory_order_acquire)) releaseOrphans();
    if (!initHandlers.empty()) {
        auto handlers = std::move(initHandlers);
        initHandlers.clear();
        const InitializationStatus status{settings.networkUrl};
        for (auto& h : handlers)
            if (h) h(status);
    }
    if (tracked.empty()) return;
    Camera* camera = playerCamera();
    iterating = true;
    if (camera) {
        measure(*camera);
        handleTaps(*camera);
    } else {
        for (NativeAd::State* ad : tracked)
            if (ad) ad->continuousSeconds = 0;
    }
    iterating = false;
    std::erase(tracked, nullptr);
}

void Client::Impl::adoptOrphan(std::unique_ptr<NativeAd::State> state) {
    const std::lock_guard lock(orphanMutex);
    orphans.push_back(std::move(state));
    anyOrphans.store(true, std::memory_order_release);
}

void Client::Impl::releaseOrphans() {
    std::vector<std::unique_ptr<NativeAd::State>> batch;
    {
        const std::lock_guard lock(orphanMutex);
        batch.swap(orphans);
        anyOrphans.store(false, std::memory_order_relaxed);
    }
    for (auto& state : batch) forget(*state);
}

void Client::Impl::forget(NativeAd::State& ad) {
    for (auto& r : ad.objects) r.marker->ad = nullptr;
    ad.objects.clear();
    release(ad);
}

void Client::Impl::startLoad(const std::shared_ptr<AdLoader::State>& loader) {
    inFlight.fetch_add(1, std::memory_order_acq_rel);
    if (!loader->native) {
        post([this, loader] {
            loader->withOwner([](AdLoader& owner) {
                owner.onAdFailedToLoad.raise(
                    owner, {loadError(LoadAdError::InvalidRequest, "the loader was not built for native ads")});
            });
            inFlight.fetch_sub(1, std::memory_order_acq_rel);
        });
        return;
    }
    const Application& app = engine.application();
    if (osDescription.empty()) {
        osDescription = operatingSystemDescription();
        deviceId = deviceUniqueIdentifier(app.identifier);
    }
    BidRequestFacts facts;
    facts.requestId = fmt::format("{:016x}", requestIds());
    facts.adUnitId = loader->adUnitId;
    facts.bundle = app.identifier;
    facts.appName = app.productName;
    facts.appVersion = app.version;
    facts.userAgent = kUserAgent;
    facts.os = osDescription;
    facts.ifa = deviceId;
    facts.screenWidth = app.screenWidth;
    facts.screenHeight = app.screenHeight;
    post([this, loader, facts = std::move(facts), s = settings] { runLoad(loader, facts, s); });
}

bool Client::Impl::registerObject(NativeAd::State& ad, GameObject* object, AdRole role) {
    for (const auto& r : ad.objects)
        if (r.object == object && r.role == role) return true;
    auto& marker = object->addComponent<AdObjectMarker>();
    marker.ad = &ad;
    NativeAd::State::Registration registration{};
    registration.object = object;
    registration.role = role;
    registration.marker = &marker;
    ad.objects.push_back(registration);
    ad.everRegistered.store(true, std::memory_order_release);
    if (std::find(tracked.begin(), tracked.end(), &ad) == tracked.end()) tracked.push_back(&ad);
    return true;
}

void Client::Impl::objectGone(NativeAd::State& ad, AdObjectMarker& marker) {
    std::erase_if(ad.objects, [&](const auto& r) { return r.marker == &marker; });
    if (ad.objects.empty()) release(ad);
}

void Client::Impl::release(NativeAd::State& ad) {
    untrack(ad);
    if (ad.released) return;
    ad.released = true;
    const auto ms = std::llround(ad.secondsInView * 1000);
    std::vector<std::string> urls;
    for (const std::string& url : ad.markup.viewTrackers)
        urls.push_back(replaceAll(url, "{VIEW_MS}", std::to_string(ms)));
    sendTrackers(urls);
}

void Client::Impl::untrack(NativeAd::State& ad) {
    auto it = std::find(tracked.begin(), tracked.end(), &ad);
    if (it == tracked.end()) return;
    if (iterating) *it = nullptr;
    else tracked.erase(it);
}

void Client::Impl::sendTrackers(const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        post([this, url, s = settings.http] {
            http::Request request{http::Method::Get, url};
            request.settings = s;
            (void)http::send(request, &trackersCancelled);
        });
    }
}

void Client::Impl::openLink(const std::string& url) {
    const std::string shown = fitForLog(url);
    if (!isWebUrl(url)) {
        logWarning(engine.log(), fmt::format("native ad: no http or https link to open ('{}')", shown));
        return;
    }
    if (!settings.openLinks || !engine.presentation()) {
        logMessage(engine.log(), fmt::format("native ad: would open {}", shown));
        return;
    }
    logMessage(engine.log(), fmt::format("native ad: opening {}", shown));
    // On a worker: the opener is waited for there, so it leaves no zombie behind.
    post([url] {
        std::string program = "xdg-open";
        std::string argument = url;
        char* argv[] = {program.data(), argument.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
        }
    });
}

// ---------------------------------------------------------------- workers

void Client::Impl::post(std::function<void()> job) {
    const std::lock_guard lock(mutex);
    if (stopping) return;
    jobs.push_back(std::move(job));
    if (workers.size() < static_cast<std::size_t>(std::max(1, settings.workerThreads)) &&
        static_cast<std::size_t>(busyWorkers) + jobs.size() > workers.size())
        workers.emplace_back([this] { workerLoop(); });
    wake.notify_one();
}

void Client::Impl::workerLoop() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (jobs.empty()) return;
        auto job = std::move(jobs.front());
        jobs.pop_front();
        ++busyWorkers;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        --busyWorkers;
        if (jobs.empty() && busyWorkers == 0) idle.notify_all();
    }
}

void Client::Impl::runLoad(const std::shared_ptr<AdLoader::State>& loader, const BidRequestFacts& facts,
                           const ClientSettings& s) {
    std::shared_ptr<NativeAd> ad;
    LoadAdError error;
    http::Request request = http::jsonPost(s.networkUrl, bidRequestBody(facts));
    request.settings = s.http;
    const http::Result reply = http::send(request, &loadsCancelled);
    if (reply.outcome == http::Outcome::TransportFailure) {
        error = loadError(LoadAdError::NetworkError, reply.error);
    } else {
        BidReplyReading reading = readBidReply(reply.status, reply.body);
        if (!reading.ok) error = std::move(reading.error);
        else ad = makeAd(loader, std::move(reading.ad), s, error);
    }
    loader->withOwner([&](AdLoader& owner) {
        if (ad) owner.onNativeAdLoaded.raise(owner, {ad});
        else owner.onAdFailedToLoad.raise(owner, {error});
    });
    ad.reset();
    inFlight.fetch_sub(1, std::memory_order_acq_rel);
}

std::shared_ptr<NativeAd> Client::Impl::makeAd(const std::shared_ptr<AdLoader::State>& loader, NativeMarkup markup,
                                               const ClientSettings& s, LoadAdError& error) {
    auto download = [&](const std::string& url) -> std::shared_ptr<Texture> {
        http::Request request{http::Method::Get, url};
        request.settings = s.http;
        const http::Result reply = http::send(request, &loadsCancelled);
        if (!reply.ok()) {
            error = loadError(LoadAdError::NetworkError,
                              fmt::format("the image {} could not be downloaded: {}", url, reply.error));
            return nullptr;
        }
        http::ImageResult decoded = http::decodeImage(reply.body, s.http.imageLimits);
        if (!decoded.ok()) {
            error = loadError(LoadAdError::InternalError,
                              fmt::format("the image {} could not be decoded: {}", url, decoded.error));
            return nullptr;
        }
        auto texture = Texture::fromImageRows(decoded.image.width, decoded.image.height, decoded.image.rgba.view());
        texture->sourceUrl = url;
        return texture;
    };
    auto state = std::make_unique<NativeAd::State>();
    for (const std::string& url : markup.imageUrls) {
        auto texture = download(url);
        if (!texture) return nullptr;
        state->images.push_back(std::move(texture));
    }
    if (!markup.iconUrl.empty() && !(state->icon = download(markup.iconUrl))) return nullptr;
    state->link = link;
    state->loader = loader;
    state->adUnitId = loader->adUnitId;
    state->markup = std::move(markup);
    state->adChoices = adChoicesLogo;
    NativeAd::State& ref = *state;
    std::shared_ptr<NativeAd> ad(new NativeAd(std::move(state)));
    ref.self = ad;
    return ad;
}

// ---------------------------------------------------------------- public face

Client::Client(Engine& engine) : impl_(std::make_unique<Impl>(engine)) { engine.addFrameService(*impl_); }

Client::~Client() { impl_->engine.removeFrameService(*impl_); }

void Client::configure(ClientSettings settings) { impl_->settings = std::move(settings); }

const ClientSettings& Client::settings() const { return impl_->settings; }

void Client::initialize(std::function<void(const InitializationStatus&)> onComplete) {
    impl_->initHandlers.push_back(std::move(onComplete));
}

int Client::loadsInFlight() const { return impl_->inFlight.load(std::memory_order_acquire); }

std::size_t Client::trackedAds() const {
    return static_cast<std::size_t>(std::count_if(impl_->tracked.begin(), impl_->tracked.end(),
                                                  [](const NativeAd::State* ad) { return ad != nullptr; }));
}

Client& client(Engine& engine) { return engine.extension<Client>(); }

}  // namespace engine::nativeads
