// The client: its workers, loads, registrations, trackers and links.

#include <algorithm>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "client_impl.hpp"
#include "engine/core/device_info.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/text.hpp"
#include "engine/http/client.hpp"
#include "engine/http/image.hpp"
#include "engine/platform/link_opener.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/texture.hpp"

namespace engine::nativeads {

namespace {
// The longest the destructor waits for queued and running trackers before it cancels them.
constexpr auto kTrackerGrace = std::chrono::milliseconds{1'000};

// Messages can carry text from the network, such as a transport error or an image address, so
// control characters are stripped before a handler sees them.
LoadAdError loadError(LoadAdError::Code code, const std::string& message) {
    return {code, withoutControlCharacters(message)};
}

// A random (version 4) UUID.
std::string randomUuid(std::mt19937_64& random) {
    // Bits 12 to 15 hold the version: they are cleared, then set to 4, so low bits 0xabcd become
    // 0x4bcd and the third group starts with 4.
    const std::uint64_t high = (random() & ~std::uint64_t{0xf000}) | 0x4000;
    // The top two bits become binary 10, the variant, so the fourth group starts with 8, 9, a or
    // b.
    const std::uint64_t low = (random() & ~(std::uint64_t{3} << 62)) | (std::uint64_t{2} << 62);
    return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", high >> 32, (high >> 16) & 0xffff, high & 0xffff,
                       low >> 48, low & 0xffffffffffffull);
}
}  // namespace

// Every ad made here keeps a copy of the shared link, which can outlive the client; its pointer is
// valid from here until the destructor clears it.
Client::Impl::Impl(Engine& e) : engine(e), adChoicesLogo(makeAdChoicesLogo()) { link->impl = this; }

// The order matters. The link is cut first, then the ads still held are released while the tracker
// queue accepts jobs, because a closed queue discards what is posted. The joins come last: jobs
// use this object, so no member may go while a thread runs.
Client::Impl::~Impl() {
    {
        const std::lock_guard lock(link->mutex);
        link->impl = nullptr;
    }
    releaseOrphans();
    // Makes untrack() blank a slot instead of erasing it, which would invalidate the loop below.
    iterating = true;
    for (NativeAd::State* ad : tracked)
        if (ad) release(*ad);
    tracked.clear();
    // Set before the queue closes: queued loads still run after close(), and this flag lets their
    // requests end at once.
    loadsCancelled.store(true, std::memory_order_release);
    // Loads end at once; trackers still queued get a short grace, then whatever is left goes.
    workers.close();
    trackers.close();
    if (!trackers.waitIdle(kTrackerGrace)) {
        // Cancelling ends the trackers being sent, dropping removes those not yet started; join()
        // would otherwise wait for both.
        trackersCancelled.store(true, std::memory_order_release);
        trackers.dropQueued();
    }
    workers.join();
    trackers.join();
}

// ---------------------------------------------------------------- main thread

void Client::Impl::poll() {
    // The flag spares the frame a mutex lock when no ad was orphaned.
    if (anyOrphans.load(std::memory_order_acquire)) releaseOrphans();
    if (!initHandlers.empty()) {
        // Handlers are moved out first, so one that calls initialize() again adds to a fresh list
        // and is served at the next poll, not during this loop.
        auto handlers = std::move(initHandlers);
        initHandlers.clear();
        const InitializationStatus status{settings.networkUrl};
        for (auto& h : handlers)
            if (h) h(status);
    }
    if (tracked.empty()) return;
    Camera* camera = playerCamera();
    // Measuring and tap handling can lead to an ad's release in the middle of a walk over the
    // list. While this is set, such ads leave a null slot, and the slots are erased once the walks
    // are over.
    iterating = true;
    if (camera) {
        measure(*camera);
        handleTaps(*camera);
    } else {
        // With no camera nothing is in view, so an unbroken view has to start again from zero. The
        // total in secondsInView stays.
        for (NativeAd::State* ad : tracked)
            if (ad) ad->continuousSeconds = 0;
    }
    iterating = false;
    std::erase(tracked, nullptr);
}

// Takes over the state of an ad whose owner is gone, on whatever thread that happened; the next
// poll() or the destructor finishes it on its own thread.
void Client::Impl::adoptOrphan(std::unique_ptr<NativeAd::State> state) {
    const std::lock_guard lock(orphanMutex);
    orphans.push_back(std::move(state));
    anyOrphans.store(true, std::memory_order_release);
}

// The batch is swapped out so that the lock is not held while ads are released. An orphan added
// after the swap sets the flag again and waits for the next call. The states are destroyed when
// the batch goes out of scope.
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
    // The markers sit on game objects that may live on, so their pointers are cleared before the
    // state is destroyed.
    for (auto& r : ad.objects) r.marker->ad = nullptr;
    ad.objects.clear();
    release(ad);
}

// Main-thread half of a load: it gathers the facts and hands them to runLoad() on a worker. The
// count rises here, even for a refused load, and falls at the end of runLoad() or failLater(),
// after the handlers have run.
void Client::Impl::startLoad(const std::shared_ptr<AdLoader::State>& loader) {
    inFlight.fetch_add(1, std::memory_order_acq_rel);
    const char* refused = !loader->native               ? "the loader was not built for native ads"
                          : settings.networkUrl.empty() ? "no ad network address is set"
                                                        : nullptr;
    if (refused) {
        failLater(loader, refused);
        return;
    }
    const Application& app = engine.application();
    // Read at the first accepted load and reused by later ones.
    if (!device) {
        device = readDeviceFacts();
        deviceId = deviceUniqueIdentifier(app.identifier);
    }
    BidRequestFacts facts;
    facts.requestId = fmt::format("{:016x}", requestIds());
    facts.transactionId = randomUuid(requestIds);
    facts.adUnitId = loader->adUnitId;
    facts.networkUrl = settings.networkUrl;
    facts.bundle = app.identifier;
    facts.appName = app.productName;
    facts.appVersion = app.version;
    const std::string platform = userAgentPlatform(*device);
    facts.userAgent = settings.userAgentProduct.empty() ? platform : settings.userAgentProduct + " " + platform;
    facts.ip = settings.deviceIp;
    facts.ifa = deviceId;
    facts.device = *device;
    facts.screenWidth = app.screenWidth;
    facts.screenHeight = app.screenHeight;
    facts.tmaxMs = settings.http.totalTimeout.count();
    facts.test = settings.testAds;
    // The settings are copied into the job, so a later configure() does not change a load under
    // way. The privacy signals are left out on purpose of the copy: runLoad() reads them when the
    // request goes.
    post([this, loader, facts = std::move(facts), s = settings]() mutable { runLoad(loader, std::move(facts), s); });
}

// Reports a refusal from a worker, so the failure handler is not raised inside the call that
// started the load. The text is captured as a bare pointer and must outlive the job; the callers
// pass literals.
void Client::Impl::failLater(const std::shared_ptr<AdLoader::State>& loader, const char* why) {
    post([this, loader, why] {
        loader->withOwner([why](AdLoader& owner) {
            owner.onAdFailedToLoad.raise(owner, {loadError(LoadAdError::InvalidRequest, why)});
        });
        inFlight.fetch_sub(1, std::memory_order_acq_rel);
    });
}

// Turning personalised ads off forces the limit on; turning them on does not lift a limit set
// through setPrivacy().
Privacy Client::Impl::requestPrivacy() const {
    const std::lock_guard lock(privacyMutex);
    Privacy p = privacy;
    p.limitAdTracking = p.limitAdTracking || !personalisedAds;
    return p;
}

// Registering the same object in the same role again changes nothing. A second role on that object
// gets its own marker and entry, so each entry can be removed by its marker alone.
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
    // An ad has at most one slot in the list however many objects it has, so it is measured once a
    // frame.
    if (std::find(tracked.begin(), tracked.end(), &ad) == tracked.end()) tracked.push_back(&ad);
    return true;
}

// Losing one object leaves the ad tracked through the others; losing the last one ends its view
// and sends the view trackers.
void Client::Impl::objectGone(NativeAd::State& ad, AdObjectMarker& marker) {
    std::erase_if(ad.objects, [&](const auto& r) { return r.marker == &marker; });
    if (ad.objects.empty()) release(ad);
}

// Ends an ad's view and reports its length once. Untracking comes before the check because an ad
// registered again after its release is back in the list and must still leave it.
void Client::Impl::release(NativeAd::State& ad) {
    untrack(ad);
    if (ad.released) return;
    ad.released = true;
    // Whole milliseconds, rounded to the nearest: 1.2346 seconds in view puts 1235 in place of
    // {VIEW_MS}.
    const auto ms = std::llround(ad.secondsInView * 1000);
    std::vector<std::string> urls;
    for (const std::string& url : ad.markup.viewTrackers)
        urls.push_back(replaceAll(url, "{VIEW_MS}", std::to_string(ms)));
    sendTrackers(urls);
}

void Client::Impl::untrack(NativeAd::State& ad) {
    auto it = std::find(tracked.begin(), tracked.end(), &ad);
    if (it == tracked.end()) return;
    // poll() or the destructor is walking the list: the slot is blanked so that the walk's
    // iterators stay valid.
    if (iterating) *it = nullptr;
    else tracked.erase(it);
}

// One job per address, so a slow tracker does not hold up the rest when there are several threads.
// Replies are ignored and nothing is retried.
void Client::Impl::sendTrackers(const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        trackers.post(
            [this, url, s = settings.http] {
                http::Request request{http::Method::Get, url};
                request.settings = s;
                (void)http::send(request, &trackersCancelled);
            },
            settings.trackerThreads);
    }
}

void Client::Impl::openLink(const std::string& url) {
    const std::string shown = fitForLog(url);
    if (!isWebUrl(url)) {
        logWarning(engine.log(), fmt::format("native ad: no http or https link to open ('{}')", shown));
        return;
    }
    // The configured opener comes first; the desktop one is used only when the engine has a
    // presentation. With no opener, or with link opening switched off, the address is only logged.
    std::shared_ptr<LinkOpener> opener = settings.linkOpener;
    if (!opener && engine.presentation()) opener = platform::desktopLinkOpener();
    if (!settings.openLinks || !opener) {
        logMessage(engine.log(), fmt::format("native ad: would open {}", shown));
        return;
    }
    logMessage(engine.log(), fmt::format("native ad: opening {}", shown));
    // On a worker: an opener may wait for the handler it starts.
    post([this, url, shown, opener = std::move(opener)] {
        if (!opener->open(url)) logWarning(engine.log(), fmt::format("native ad: could not open {}", shown));
    });
}

// ---------------------------------------------------------------- workers

void Client::Impl::post(std::function<void()> job) { workers.post(std::move(job), settings.workerThreads); }

// Threads start on demand and stay until the queue closes. A job posted after close() is dropped
// without running.
void JobQueue::post(std::function<void()> job, int maxThreads) {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    // Adds a thread only when running plus waiting jobs outnumber the threads. With two threads
    // and one busy, a new job makes 1 + 1, no more than 2, so the idle thread takes it; with both
    // busy, 2 + 1 exceeds 2 and a third starts if the limit allows. A limit of zero or less counts
    // as one.
    if (threads_.size() < static_cast<std::size_t>(std::max(1, maxThreads)) &&
        static_cast<std::size_t>(busy_) + jobs_.size() > threads_.size())
        threads_.emplace_back([this] { run(); });
    wake_.notify_one();
}

// Refuses new jobs but keeps the queued ones, which the threads finish before they exit unless
// dropQueued() removes them.
void JobQueue::close() {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
}

// True once nothing is queued or running, false if the grace runs out first.
bool JobQueue::waitIdle(std::chrono::milliseconds grace) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, grace, [this] { return jobs_.empty() && busy_ == 0; });
}

void JobQueue::dropQueued() {
    const std::lock_guard lock(mutex_);
    jobs_.clear();
}

// Call after close(), or the threads never end. They are joined outside the lock because run()
// needs the mutex to finish.
void JobQueue::join() {
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(mutex_);
        threads.swap(threads_);
    }
    for (std::thread& t : threads) t.join();
}

void JobQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // An empty queue at this point means the queue is closing.
        if (jobs_.empty()) return;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        ++busy_;
        // Unlocked while the job runs, so other threads can take jobs and the job itself may post.
        lock.unlock();
        job();
        // Destroys what the job captured while the lock is free and the job still counts as busy,
        // so an idle queue holds no leftover captures.
        job = nullptr;
        lock.lock();
        --busy_;
        if (jobs_.empty() && busy_ == 0) idle_.notify_all();
    }
}

// Worker half of a load: sends the bid request, reads the reply, fetches the images and raises one
// of the two events, success or failure, if the loader still has an owner.
void Client::Impl::runLoad(const std::shared_ptr<AdLoader::State>& loader, BidRequestFacts facts,
                           const ClientSettings& s) {
    std::shared_ptr<NativeAd> ad;
    LoadAdError error;
    facts.privacy = requestPrivacy();  // as it stands when the request goes
    http::Request request = http::jsonPost(s.networkUrl, bidRequestBody(facts));
    request.settings = s.http;
    request.settings->maxBodyBytes = s.maxReplyBytes;
    const http::Result reply = http::send(request, &loadsCancelled);
    // Only a transport failure is settled here; readBidReply() judges the other replies, HTTP
    // status included.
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
    // The worker lets go of the ad before the count falls, so a load no longer in flight holds no
    // reference.
    ad.reset();
    inFlight.fetch_sub(1, std::memory_order_acq_rel);
}

// Books bytes against a limit shared by parallel downloads, or changes nothing and returns false.
bool PixelBudget::take(std::size_t bytes, std::size_t limit) {
    std::size_t now = used.load(std::memory_order_relaxed);
    do {
        // Subtracting from the limit avoids an overflowing sum, and the first test keeps that
        // subtraction from wrapping. With a limit of 100 and 70 used, 30 fits and 40 does not.
        if (bytes > limit || now > limit - bytes) return false;
    } while (!used.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
    // A failed exchange reloads the current value, so the test above was repeated against it
    // before this success.
    return true;
}

// Gives back the difference and never grows the charge; zero returns all of it.
void PixelCharge::shrinkTo(std::size_t bytes) {
    if (bytes >= bytes_) return;
    budget_->used.fetch_sub(bytes_ - bytes, std::memory_order_relaxed);
    bytes_ = bytes;
}

// The charge travels with the texture it pays for.
struct Client::Impl::ImageFetch {
    std::shared_ptr<Texture> texture;
    PixelCharge pixels;
    LoadAdError error;  // when there is no texture
};

Client::Impl::ImageFetch Client::Impl::fetchImage(const std::string& url, const http::ImageLimits& limits,
                                                  const ClientSettings& s,
                                                  std::chrono::steady_clock::time_point deadline) {
    using std::chrono::milliseconds;
    ImageFetch fetch;
    http::Request request{http::Method::Get, url};
    request.settings = s.http;
    request.settings->maxBodyBytes = s.maxImageBytes;
    // Each download gets only what is left of the common deadline: with 5000 ms in all, one that
    // starts 20 ms late gets 4980. The floor of 1 ms keeps a spent deadline from becoming zero or
    // negative. A total timeout of zero or less is passed on unchanged.
    if (s.http.totalTimeout.count() > 0)
        request.settings->totalTimeout = std::max(
            milliseconds{1}, std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()));
    const http::Result reply = http::send(request, &loadsCancelled);
    if (!reply.ok()) {
        fetch.error = loadError(LoadAdError::NetworkError,
                                fmt::format("the image {} could not be downloaded: {}", url, reply.error));
        return fetch;
    }
    auto refuse = [&](const std::string& why) {
        fetch.error =
            loadError(LoadAdError::InternalError, fmt::format("the image {} could not be decoded: {}", url, why));
        return std::move(fetch);
    };
    // The size is read before decoding, so an image past the limits or the budget is refused
    // before memory is spent on its pixels.
    const http::ImageSize size = http::readImageSize(reply.body);
    if (!size.ok()) return refuse(size.error);
    if (std::string over = http::overTheLimits(size, limits); !over.empty()) return refuse(over);
    // Until the texture is made, the decoder's buffer and the texture's pixels are both alive.
    const std::size_t bytes = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4;
    // Booked twice over for the two buffers: a 1200x627 image is 3,009,600 bytes, so 6,019,200 are
    // taken.
    if (!pixelBudget->take(2 * bytes, s.decodedImageBudget))
        return refuse(fmt::format("image of {}x{} pixels would go past the decoded-image budget of {} bytes",
                                  size.width, size.height, s.decodedImageBudget));
    fetch.pixels = PixelCharge(pixelBudget, 2 * bytes);
    {
        const http::ImageResult decoded = http::decodeImage(reply.body, size, limits);
        if (!decoded.ok()) {
            fetch.pixels.shrinkTo(0);
            return refuse(decoded.error);
        }
        fetch.texture = Texture::fromImageRows(decoded.image.width, decoded.image.height, decoded.image.rgba.view());
    }
    fetch.texture->sourceUrl = url;
    // The decoder's buffer was freed at the end of the block above, so the charge can fall to what
    // the texture holds.
    fetch.pixels.shrinkTo(fetch.texture->rgba().size());
    return fetch;
}

// Only the images shown are fetched: the first main image and the icon, at once, under one deadline.
std::shared_ptr<NativeAd> Client::Impl::makeAd(const std::shared_ptr<AdLoader::State>& loader, NativeMarkup markup,
                                               const ClientSettings& s, LoadAdError& error) {
    // Set once the bid reply is in, so the images have a full total timeout of their own, shared
    // between them.
    const auto deadline = std::chrono::steady_clock::now() + s.http.totalTimeout;
    ImageFetch image, icon;
    {
        std::thread iconThread;
        if (!markup.iconUrl.empty()) {
            // Captures locals by reference and writes to the icon result, so the thread has to be
            // joined before either result is read.
            auto fetchIcon = [&] { icon = fetchImage(markup.iconUrl, s.iconLimits, s, deadline); };
            try {
                iconThread = std::thread(fetchIcon);
            } catch (const std::system_error&) {
                fetchIcon();  // no thread to spare: one after the other
            }
        }
        if (!markup.imageUrls.empty()) image = fetchImage(markup.imageUrls.front(), s.imageLimits, s, deadline);
        if (iconThread.joinable()) iconThread.join();
    }
    // An image named in the reply is required: if it fails, the whole ad fails. If both fail, the
    // main image's error is reported. An ad that names no image passes.
    if (!markup.imageUrls.empty() && !image.texture) {
        error = std::move(image.error);
        return nullptr;
    }
    if (!markup.iconUrl.empty() && !icon.texture) {
        error = std::move(icon.error);
        return nullptr;
    }
    auto state = std::make_unique<NativeAd::State>();
    // Runs before the textures are moved out below, since it tests them to decide which charges
    // the ad keeps.
    for (ImageFetch* fetched : {&image, &icon})
        if (fetched->texture) state->pixels.push_back(std::move(fetched->pixels));
    if (image.texture) state->images.push_back(std::move(image.texture));
    state->icon = std::move(icon.texture);
    state->link = link;
    state->loader = loader;
    state->adUnitId = loader->adUnitId;
    state->markup = std::move(markup);
    state->adChoices = adChoicesLogo;
    // Taken before the state moves into the ad, because its self field can only be set once the
    // shared pointer exists.
    NativeAd::State& ref = *state;
    std::shared_ptr<NativeAd> ad(new NativeAd(std::move(state)));
    ref.self = ad;
    return ad;
}

// ---------------------------------------------------------------- public face

Client::Client(Engine& engine) : impl_(std::make_unique<Impl>(engine)) { engine.addFrameService(*impl_); }

// The engine must stop calling the frame service before the implementation is destroyed.
Client::~Client() { impl_->engine.removeFrameService(*impl_); }

// Replaces all settings at once. Jobs already posted keep their copies, and a lower thread limit
// does not end threads already running.
void Client::configure(ClientSettings settings) { impl_->settings = std::move(settings); }

const ClientSettings& Client::settings() const { return impl_->settings; }

// All or nothing: a value with a fault leaves the previous one in force and returns the reason;
// empty text means it was taken.
std::string Client::setPrivacy(Privacy privacy) {
    std::string error = privacyError(privacy);
    if (!error.empty()) return error;
    const std::lock_guard lock(impl_->privacyMutex);
    impl_->privacy = std::move(privacy);
    return error;
}

// The value as it was set, without the limit that personalisedAds adds to requests.
Privacy Client::privacy() const {
    const std::lock_guard lock(impl_->privacyMutex);
    return impl_->privacy;
}

void Client::setPersonalisedAds(bool personalised) {
    const std::lock_guard lock(impl_->privacyMutex);
    impl_->personalisedAds = personalised;
}

bool Client::personalisedAds() const {
    const std::lock_guard lock(impl_->privacyMutex);
    return impl_->personalisedAds;
}

// The handler runs at the next poll(), not inside this call; an empty one is accepted and skipped.
void Client::initialize(std::function<void(const InitializationStatus&)> onComplete) {
    impl_->initHandlers.push_back(std::move(onComplete));
}

int Client::loadsInFlight() const { return impl_->inFlight.load(std::memory_order_acquire); }

// Includes the double charge of images still being decoded, so it can drop when a load finishes.
std::size_t Client::decodedImageBytes() const { return impl_->pixelBudget->used.load(std::memory_order_relaxed); }

// Null slots are skipped so that a call made during poll() does not count ads already released.
std::size_t Client::trackedAds() const {
    return static_cast<std::size_t>(std::count_if(impl_->tracked.begin(), impl_->tracked.end(),
                                                  [](const NativeAd::State* ad) { return ad != nullptr; }));
}

Client& client(Engine& engine) { return engine.extension<Client>(); }

}  // namespace engine::nativeads
