// The native ad, the loader and the event texts.

#include <fmt/format.h>

#include "client_impl.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/texture.hpp"

namespace engine::nativeads {

namespace {
// There is no default case, so a compiler that checks enum switches can point out a code added
// later without a name.
const char* codeName(LoadAdError::Code code) {
    switch (code) {
        case LoadAdError::InternalError: return "InternalError";
        case LoadAdError::InvalidRequest: return "InvalidRequest";
        case LoadAdError::NetworkError: return "NetworkError";
        case LoadAdError::NoFill: return "NoFill";
    }
    return "InternalError";
}
}  // namespace

const char* precisionTypeName(PrecisionType precision) {
    switch (precision) {
        case PrecisionType::Unknown: return "Unknown";
        case PrecisionType::Estimated: return "Estimated";
        case PrecisionType::PublisherProvided: return "PublisherProvided";
        case PrecisionType::Precise: return "Precise";
    }
    return "Unknown";
}

std::string AdValueEventArgs::toString() const {
    // For example, 2500 micros in USD with a precise value reads "2500 micros USD (Precise)".
    return fmt::format("{} micros {} ({})", adValue.valueMicros, adValue.currencyCode,
                       precisionTypeName(adValue.precision));
}

std::string EventArgs::toString() const { return "event"; }

std::string LoadAdError::toString() const { return fmt::format("{}: {}", codeName(code), message); }

std::string AdFailedToLoadEventArgs::toString() const { return loadAdError.toString(); }

std::string NativeAdEventArgs::toString() const {
    if (!nativeAd) return "no native ad";
    return fmt::format("native ad \"{}\" for {}", nativeAd->getHeadlineText(), nativeAd->adUnitId());
}

// ---------------------------------------------------------------- native ad

const NativeAd::State::Registration* NativeAd::State::registrationOf(const GameObject& object) const {
    // The walk starts at the object itself and climbs through its parents, testing every
    // registration at each level. A child of a registered icon that itself sits under a registered
    // image therefore resolves to the icon. The pointer is into `objects`, so adding or erasing a
    // registration can leave it dangling.
    for (const Transform* t = &object.transform(); t; t = t->parent())
        for (const Registration& r : objects)
            if (r.object == &t->gameObject()) return &r;
    return nullptr;
}

// Runs when the game destroys a registered object. A marker without an ad, such as one on a clone,
// has nothing to report.
AdObjectMarker::~AdObjectMarker() {
    if (!ad) return;
    NativeAd::State& state = *ad;
    ad = nullptr;
    Client::Impl* impl = nullptr;
    {
        // The lock covers only the read of the pointer and is let go before objectGone runs. The
        // link's mutex is not recursive, so code called from here may take it again.
        const std::lock_guard lock(state.link->mutex);
        impl = state.link->impl;
    }
    // Without a client there is no tracking left to end, but the registration still has to go,
    // because it points at the dying object and marker.
    if (impl) impl->objectGone(state, *this);
    else std::erase_if(state.objects, [this](const NativeAd::State::Registration& r) { return r.marker == this; });
}

NativeAd::NativeAd(std::unique_ptr<State> state) : state_(std::move(state)) {}

NativeAd::~NativeAd() {
    // An ad that never had an object registered has no markers pointing at its state, so the state
    // can be freed at once on whichever thread this is.
    if (!state_->everRegistered.load(std::memory_order_acquire)) return;
    // A copy of the link is needed: adoptOrphan takes the state away, and the mutex must outlive
    // the lock. Declared before the lock, it is destroyed after it.
    const std::shared_ptr<ClientLink> link = state_->link;
    // Held through the handover, so the client cannot clear its pointer between the null test and
    // the call.
    const std::lock_guard lock(link->mutex);
    Client::Impl* impl = link->impl;
    if (!impl) return;  // the client went after every object: nothing is registered any more
    // The registrations belong to the main thread; from any other, the client takes the state
    // over and lets it go on its next frame.
    if (std::this_thread::get_id() == link->mainThread) impl->forget(*state_);
    else impl->adoptOrphan(std::move(state_));
}

// The text and image getters return references into the state, so they are good only while the ad
// lives.
const std::string& NativeAd::adUnitId() const { return state_->adUnitId; }
const std::string& NativeAd::getHeadlineText() const { return state_->markup.headline; }
const std::string& NativeAd::getAdvertiserText() const { return state_->markup.advertiser; }
const std::vector<std::shared_ptr<Texture>>& NativeAd::getImageTextures() const { return state_->images; }
std::shared_ptr<Texture> NativeAd::getIconTexture() const { return state_->icon; }
std::shared_ptr<Texture> NativeAd::getAdChoicesLogoTexture() const { return state_->adChoices; }

namespace {
// False for a null object, when the client is gone, or when registerObject refuses the object.
bool registerWith(NativeAd::State& state, GameObject* object, AdRole role) {
    if (!object) return false;
    Client::Impl* impl = nullptr;
    {
        const std::lock_guard lock(state.link->mutex);
        impl = state.link->impl;
    }
    return impl && impl->registerObject(state, object, role);
}
}  // namespace

// Counts the objects taken. A refused or null entry is skipped, and those registered before it
// stay registered.
int NativeAd::registerImageGameObjects(const std::vector<GameObject*>& objects) {
    int registered = 0;
    for (GameObject* o : objects)
        if (registerWith(*state_, o, AdRole::Image)) ++registered;
    return registered;
}
bool NativeAd::registerIconImageGameObject(GameObject* object) { return registerWith(*state_, object, AdRole::Icon); }
bool NativeAd::registerHeadlineTextGameObject(GameObject* object) {
    return registerWith(*state_, object, AdRole::Headline);
}
bool NativeAd::registerAdChoicesLogoGameObject(GameObject* object) {
    return registerWith(*state_, object, AdRole::AdChoices);
}

double NativeAd::secondsInView() const { return state_->secondsInView; }
bool NativeAd::impressionRecorded() const { return state_->impression; }

// ---------------------------------------------------------------- loader

AdLoader::Builder::Builder(Engine& engine, std::string adUnitId) : engine_(engine), adUnitId_(std::move(adUnitId)) {}

AdLoader::Builder& AdLoader::Builder::forNativeAd() {
    native_ = true;
    return *this;
}

// The id is copied rather than moved out, so one builder can build several loaders.
std::unique_ptr<AdLoader> AdLoader::Builder::build() {
    return std::unique_ptr<AdLoader>(new AdLoader(engine_, adUnitId_, native_));
}

// The loader keeps the client's link and not the client itself, which lets it outlive the client:
// loadAd looks the client up afresh on every call.
AdLoader::AdLoader(Engine& engine, std::string adUnitId, bool native) : state_(std::make_shared<State>()) {
    state_->owner = this;
    state_->adUnitId = std::move(adUnitId);
    state_->native = native;
    state_->link = client(engine).impl_->link;
}

// Loads still running share the state and keep it alive. Once the owner is null, withOwner calls
// nothing for them.
AdLoader::~AdLoader() {
    const std::lock_guard lock(state_->mutex);
    state_->owner = nullptr;
}

const std::string& AdLoader::adUnitId() const { return state_->adUnitId; }

// The load gets the shared state, not this loader, so destroying the loader does not pull the
// state from under it. With the client gone, no load starts.
void AdLoader::loadAd(const AdRequest& /*request*/) {
    Client::Impl* impl = nullptr;
    {
        const std::lock_guard lock(state_->link->mutex);
        impl = state_->link->impl;
    }
    if (impl) impl->startLoad(state_);
}

}  // namespace engine::nativeads
