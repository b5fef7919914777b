/*
 * Maps OpenRTB messages to plain structs. A struct's fields() pairs JSON keys with member pointers
 * for the engine::json codec, so a new member needs an entry there as well as its declaration.
 * omittableField goes with the std::optional members, field with the rest. A request runs from
 * BidRequest through Imp and NativeImp to a NativeRequest; a reply runs from BidResponse through
 * SeatBid and Bid to a NativeResponse. In both, the native document may be a string of JSON that
 * needs a second parse.
 */
#pragma once

// OpenRTB 2.6 bid requests and responses with their Native 1.2 parts, as records of engine::json:
// what our native-ads client writes and reads, and what the local ad network and bidder read and
// write. Only the members either side uses are declared; optional members are left out of the
// written JSON when empty. Header-only (target engine_nativeads_openrtb, on engine_json alone).

#include "engine/json/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace engine::nativeads::openrtb {

// A member that holds one of several types, read by its user: a bid's price (its text is kept as
// sent), markup (a string holding the native response, or the object itself) and a native
// request (the same), creative attributes as a configuration gives them, a bidder's parameters.
using json::RawValue;

// Native 1.2 numbers both sides use.
inline constexpr std::int64_t kIconImage = 1;
inline constexpr std::int64_t kMainImage = 3;
// Type numbers overlap between kinds: 1 is an icon in an image asset and the sponsor's text in a
// data asset, so a type means something only together with the object that holds it.
inline constexpr std::int64_t kSponsoredByData = 1;
inline constexpr std::int64_t kImpressionEvent = 1;
inline constexpr std::int64_t kViewTimeEvent = 555;  // our own, from the exchange-specific range
// The tracker is a url to fetch, as opposed to a script to run.
inline constexpr std::int64_t kImageMethod = 1;
// A bid's mtype.
inline constexpr std::int64_t kBannerMarkup = 1;
inline constexpr std::int64_t kNativeMarkup = 4;

// ------------------------------------------------------------------ Native 1.2 request

struct NativeTitleRequest {
    // The longest title wanted, in characters.
    std::optional<std::int64_t> len;

    // A static function adds no state and no constructor, so the struct stays an aggregate, and
    // its body may name the members of the finished type.
    static constexpr auto fields() { return std::tuple{json::omittableField("len", &NativeTitleRequest::len)}; }
};

struct NativeImageRequest {
    std::optional<std::int64_t> type;
    // Minimums in pixels, not an exact size: a larger image also answers the request.
    std::optional<std::int64_t> wmin;
    std::optional<std::int64_t> hmin;

    static constexpr auto fields() {
        return std::tuple{json::omittableField("type", &NativeImageRequest::type),
                          json::omittableField("wmin", &NativeImageRequest::wmin),
                          json::omittableField("hmin", &NativeImageRequest::hmin)};
    }
};

struct NativeDataRequest {
    std::optional<std::int64_t> type;
    std::optional<std::int64_t> len;

    static constexpr auto fields() {
        return std::tuple{json::omittableField("type", &NativeDataRequest::type),
                          json::omittableField("len", &NativeDataRequest::len)};
    }
};

// One asset asked for: a title, an image or a data asset.
struct NativeAssetRequest {
    // The asset that answers this one repeats the id, so ids must differ within one request.
    std::optional<std::int64_t> id;
    // 1 when an ad without this asset is of no use, otherwise 0; OpenRTB writes its flags as
    // numbers.
    std::optional<std::int64_t> required;
    // An asset sets one of these three; whichever is set gives the asset its kind.
    std::optional<NativeTitleRequest> title;
    std::optional<NativeImageRequest> img;
    std::optional<NativeDataRequest> data;

    static constexpr auto fields() {
        return std::tuple{json::omittableField("id", &NativeAssetRequest::id),
                          json::omittableField("required", &NativeAssetRequest::required),
                          json::omittableField("title", &NativeAssetRequest::title),
                          json::omittableField("img", &NativeAssetRequest::img),
                          json::omittableField("data", &NativeAssetRequest::data)};
    }
};

// An event the sender can report and the ways it can do so: event 1 with methods [1] offers
// impressions reported by fetching a url.
struct NativeEventTrackerRequest {
    std::optional<std::int64_t> event;
    std::optional<std::vector<std::int64_t>> methods;

    static constexpr auto fields() {
        return std::tuple{json::omittableField("event", &NativeEventTrackerRequest::event),
                          json::omittableField("methods", &NativeEventTrackerRequest::methods)};
    }
};

struct NativeRequest {
    std::optional<std::string> ver;
    // Numbers from the standard's lists: context is the kind of content around the ad, plcmttype
    // the place the ad takes in it.
    std::optional<std::int64_t> context;
    std::optional<std::int64_t> plcmttype;
    std::optional<std::vector<NativeAssetRequest>> assets;
    std::optional<std::vector<NativeEventTrackerRequest>> eventtrackers;
    // A flag here: 1 says that the sender can show a privacy link. The same key in NativeResponse
    // holds the url itself.
    std::optional<std::int64_t> privacy;

    static constexpr auto fields() {
        return std::tuple{json::omittableField("ver", &NativeRequest::ver),
                          json::omittableField("context", &NativeRequest::context),
                          json::omittableField("plcmttype", &NativeRequest::plcmttype),
                          json::omittableField("assets", &NativeRequest::assets),
                          json::omittableField("eventtrackers", &NativeRequest::eventtrackers),
                          json::omittableField("privacy", &NativeRequest::privacy)};
    }
};

// ------------------------------------------------------------------ OpenRTB 2.6 bid request

// The impression's Native part: its request is a string holding the NativeRequest's JSON (or, from
// some clients, the object itself).
struct NativeImp {
    // A reader first checks which form it holds. A string is parsed as a JSON document of its own
    // before a NativeRequest is read from it; an object is read directly.
    RawValue request;
    std::optional<std::string> ver;

    static constexpr auto fields() {
        // request is the one member here that may not be left out, since OpenRTB requires it in a
        // native impression.
        return std::tuple{json::field("request", &NativeImp::request), json::omittableField("ver", &NativeImp::ver)};
    }
};

// A banner size in pixels; sides are whole numbers that fit 32 bits.
struct Format {
    // The narrower type bounds the side: 3000000000 would fit the int64 sizes of other records,
    // but not this one.
    std::optional<std::int32_t> w;
    std::optional<std::int32_t> h;

    static constexpr auto fields() {
        return std::tuple{json::omittableField("w", &Format::w), json::omittableField("h", &Format::h)};
    }
};

// The impression's banner part: its own size, then the other sizes it takes.
struct Banner {
    std::optional<std::int32_t> w;
    std::optional<std::int32_t> h;
    // A slot of 320x50 that also takes 300x250 has w 320, h 50 and one entry here, {300, 250}.
    std::optional<std::vector<Format>> format;

    static constexpr auto fields() {
        return std::tuple{json::omittableField("w", &Banner::w), json::omittableField("h", &Banner::h),
                          json::omittableField("format", &Banner::format)};
    }
};

// Bidder codes in the order an impression names them, each with its parameters.
using BidderCodes = std::vector<std::pair<std::string, RawValue>>;

struct PrebidImpExt {
    // A vector of pairs keeps the bidders in the order they were named; a std::map would sort them
    // by code.
    std::optional<BidderCodes> bidder;

    static constexpr auto fields() { return std::tuple{json::omittableField("bidder", &PrebidImpExt::bidder)}; }
};

// The bidders named by a header-bidding client: ext.prebid.bidder, or ext.bidder.
struct ImpExt {
    std::optional<PrebidImpExt> prebid;
    // The short form, without the prebid object around it. Nothing here ranks the two, so a reader
    // that finds both must choose.
    std::optional<BidderCodes> bidder;

    static constexpr auto fields() {
        return std::tuple{json::omittableField("prebid", &ImpExt::prebid),
                          json::omittableField("bidder", &ImpExt::bidder)};
    }
};

// One ad slot on offer. A positional brace list gives id, tagid, secure and native, so a member
// inserted among those four would shift the values of such lists; new ones belong after them.
struct Imp {
    // Names the impression within this request; a bid answers it by repeating the id in impid.
    std::optional<std::string> id;
    std::optional<std::string> tagid;
    // 1 when the ad's content must come over https.
    std::optional<std::int64_t> secure;
    std::optional<NativeImp> native;
    // What only servers read, last and initialised, so a brace list of the members above is whole.
    std::optional<Banner> banner{};
    // Per thousand impressions: a floor of 1.5 is 0.0015 for a single one.
    std::optional<double> bidfloor{};  // CPM
    // OpenRTB takes USD when this is absent, so a floor in another currency has to name it.
    std::optional<std::string> bidfloorcur{};
    std::optional<ImpExt> ext{};

    static constexpr auto fields() {
        return std::tuple{json::omittableField("id", &Imp::id),
                          json::omittableField("tagid", &Imp::tagid),
                          json::omittableField("secure", &Imp::secure),
                          json::omittableField("native", &Imp::native),
                          json::omittableField("banner", &Imp::banner),
                          json::omittableField("bidfloor", &Imp::bidfloor),
                          json::omittableField("bidfloorcur", &Imp::bidfloorcur),
                          json::omittableField("ext", &Imp::ext)};
    }
};

struct App {
    std::optional<std::string> bundle;
    std::optional<std::string> name;
    std::optional<std::string> ver;

    static constexpr auto fields() {
        return std::tuple{json::omittableField("bundle", &App::bundle), json::omittableField("name", &App::name),
                          json::omittableField("ver", &App::ver)};
    }
};

struct Device {
    std::optional<std::string> ua;
    // An address goes in one of these two by its family: one holding a ':' belongs in ipv6.
    std::optional<std::string> ip;
    std::optional<std::string> ipv6;
    std::optional<std::int64_t> devicetype;
    std::optional<std::string> make;
    std::optional<std::string> model;
    std::optional<std::string> os;
    std::optional<std::string> osv;
    // The screen's size in pixels, not the ad's.
    std::optional<std::int64_t> w;
    std::optional<std::int64_t> h;
    std::optional<std::string> language;
    // 1 asks for limited ad tracking. It has to agree with ifa, which is meant to be sent only
    // while tracking is not limited.
    std::optional<std::int64_t> lmt;
    std::optional<std::string> ifa;

    static constexpr auto fields() {
        return std::tuple{json::omittableField("ua", &Device::ua),
                          json::omittableField("ip", &Device::ip),
                          json::omittableField("ipv6", &Device::ipv6),
                          json::omittableField("devicetype", &Device::devicetype),
                          json::omittableField("make", &Device::make),
                          json::omittableField("model", &Device::model),
                          json::omittableField("os", &Device::os),
                          json::omittableField("osv", &Device::osv),
                          json::omittableField("w", &Device::w),
                          json::omittableField("h", &Device::h),
                          json::omittableField("language", &Device::language),
                          json::omittableField("lmt", &Device::lmt),
                          json::omittableField("ifa", &Device::ifa)};
    }
};

struct User {
    // The player's consent string, which matters when regs.gdpr is 1; the two travel in separate
    // objects and must be set together.
    std::optional<std::string> consent;

    static constexpr auto fields() { return std::tuple{json::omittableField("consent", &User::consent)}; }
};

struct Source {
    // Identifies the sale to everyone who takes part in it, where BidRequest::id names this one
    // request.
    std::optional<std::string> tid;

    static constexpr auto fields() { return std::tuple{json::omittableField("tid", &Source::tid)}; }
};

struct Regs {
    std::optional<std::int64_t> coppa;
    // Has three states: 1 applies, 0 does not, and absent means unknown. Turning an empty value
    // into 0 would claim something the sender does not know.
    std::optional<std::int64_t> gdpr;
    // Four characters, such as 1YNN; the third says whether the player opted out of the sale of
    // their data.
    std::optional<std::string> us_privacy;
    std::optional<std::string> gpp;
    // The sections of gpp that apply to this request. The string may hold others, so a reader
    // needs both members.
    std::optional<std::vector<std::int64_t>> gpp_sid;

    static constexpr auto fields() {
        return std::tuple{json::omittableField("coppa", &Regs::coppa), json::omittableField("gdpr", &Regs::gdpr),
                          json::omittableField("us_privacy", &Regs::us_privacy),
                          json::omittableField("gpp", &Regs::gpp), json::omittableField("gpp_sid", &Regs::gpp_sid)};
    }
};

struct BidRequest {
    std::optional<std::string> id;
    // Not optional, unlike the other members: a request without impressions offers nothing to bid
    // on.
    std::vector<Imp> imp;
    std::optional<App> app;
    std::optional<Device> device;
    std::optional<User> user;
    // 1 marks a test, which is answered but not billed.
    std::optional<std::int64_t> test;
    // The auction type: 1 is first price, 2 second price plus. OpenRTB takes 2 when it is absent,
    // so a first-price sale has to say so.
    std::optional<std::int64_t> at;
    // Milliseconds the sender waits for bids, time on the network included, so a bidder has less
    // than this to decide.
    std::optional<std::int64_t> tmax;
    // The currencies a bid may use; the reply names the one it chose in its own cur, a single
    // string.
    std::optional<std::vector<std::string>> cur;
    std::optional<std::vector<std::string>> bcat;  // blocked categories
    std::optional<std::vector<std::string>> badv;  // blocked advertisers' domains
    std::optional<Source> source;
    std::optional<Regs> regs;

    static constexpr auto fields() {
        return std::tuple{
            json::omittableField("id", &BidRequest::id),     json::field("imp", &BidRequest::imp),
            json::omittableField("app", &BidRequest::app),   json::omittableField("device", &BidRequest::device),
            json::omittableField("user", &BidRequest::user), json::omittableField("test", &BidRequest::test),
            json::omittableField("at", &BidRequest::at),     json::omittableField("tmax", &BidRequest::tmax),
            json::omittableField("cur", &BidRequest::cur),   json::omittableField("bcat", &BidRequest::bcat),
            json::omittableField("badv", &BidRequest::badv), json::omittableField("source", &BidRequest::source),
            json::omittableField("regs", &BidRequest::regs)};
    }
};

// ------------------------------------------------------------------ Native 1.2 response

struct NativeTitle {
    std::optional<std::string> text;

    static constexpr auto fields() { return std::tuple{json::omittableField("text", &NativeTitle::text)}; }
};

struct NativeImage {
    // May be absent; the asset's id then leads back to the request, which said what type it
    // wanted.
    std::optional<std::int64_t> type;  // kIconImage, kMainImage
    std::string url;
    // The size the reply states; the real one is known once the image has been fetched.
    std::optional<std::int64_t> w;
    std::optional<std::int64_t> h;

    static constexpr auto fields() {
        return std::tuple{json::omittableField("type", &NativeImage::type), json::field("url", &NativeImage::url),
                          json::omittableField("w", &NativeImage::w), json::omittableField("h", &NativeImage::h)};
    }
};

struct NativeData {
    std::optional<std::int64_t> type;  // kSponsoredByData
    std::string value;

    static constexpr auto fields() {
        return std::tuple{json::omittableField("type", &NativeData::type), json::field("value", &NativeData::value)};
    }
};

// One asset: a title, an image or a data asset.
struct NativeAsset {
    // Repeats the id of the NativeAssetRequest it answers; an asset built in code without setting
    // it has id 0.
    std::int64_t id = 0;
    // No key names the asset's kind: a reader tells it by which of these three is set.
    std::optional<NativeTitle> title;
    std::optional<NativeImage> img;
    std::optional<NativeData> data;

    static constexpr auto fields() {
        return std::tuple{json::field("id", &NativeAsset::id), json::omittableField("title", &NativeAsset::title),
                          json::omittableField("img", &NativeAsset::img),
                          json::omittableField("data", &NativeAsset::data)};
    }
};

struct NativeLink {
    std::string url;
    // Urls to call when the ad is clicked, besides opening url; they report the click and are not
    // where the player is sent.
    std::vector<std::string> clicktrackers;

    static constexpr auto fields() {
        return std::tuple{json::field("url", &NativeLink::url),
                          json::field("clicktrackers", &NativeLink::clicktrackers)};
    }
};

// event and method are read as a pair: 1 and 1 mean an impression reported by fetching url, 555
// and 1 the time in view reported the same way.
struct NativeEventTracker {
    std::int64_t event = 0;   // kImpressionEvent, kViewTimeEvent
    std::int64_t method = 0;  // kImageMethod
    // For kViewTimeEvent it may hold {VIEW_MS}, which can be filled in only after the ad has been
    // in view.
    std::string url;

    static constexpr auto fields() {
        return std::tuple{json::field("event", &NativeEventTracker::event),
                          json::field("method", &NativeEventTracker::method),
                          json::field("url", &NativeEventTracker::url)};
    }
};

struct NativeResponse {
    std::string ver;
    std::vector<NativeAsset> assets;
    std::optional<NativeLink> link;
    std::vector<NativeEventTracker> eventtrackers;
    // Impression urls without an event or method, equal in effect to eventtrackers entries with
    // kImpressionEvent and kImageMethod. A reply may use either list, so a reader looks at both.
    std::optional<std::vector<std::string>> imptrackers;
    std::string privacy;

    static constexpr auto fields() {
        return std::tuple{json::field("ver", &NativeResponse::ver),
                          json::field("assets", &NativeResponse::assets),
                          json::omittableField("link", &NativeResponse::link),
                          json::field("eventtrackers", &NativeResponse::eventtrackers),
                          json::omittableField("imptrackers", &NativeResponse::imptrackers),
                          json::field("privacy", &NativeResponse::privacy)};
    }
};

// ------------------------------------------------------------------ OpenRTB 2.6 bid response

// A bid, its keys in this order; a record derived from it may declare the same members in another
// order (the bidder's display bids).
struct Bid {
    std::string id;
    // The Imp::id this bid is for.
    std::string impid;
    // Kept raw because trackers repeat the price as it was sent. It is per thousand impressions:
    // 1.5 in USD is 0.0015 USD, or 1500 micros, for one.
    RawValue price;
    std::vector<std::string> adomain;
    std::vector<std::string> cat;
    std::string crid;
    // Says how to read adm; with kNativeMarkup it holds a NativeResponse.
    std::optional<std::int64_t> mtype;  // kBannerMarkup, kNativeMarkup
    // In string form the native response is escaped inside the outer document, so parsing the
    // reply yields its text and a second parse yields the record.
    RawValue adm;
    std::optional<std::string> adid;
    // A sample picture of the campaign for checking its content, not one of the ad's own images.
    std::optional<std::string> iurl;
    // Optional around the raw value, so that a bid without attributes can leave the key out,
    // unlike price and adm.
    std::optional<RawValue> attr;
    std::optional<std::string> cid;
    // Called when the bid wins, which is before the ad is shown, so it does not stand in for an
    // impression tracker.
    std::optional<std::string> nurl;
    std::optional<std::int64_t> w;
    std::optional<std::int64_t> h;

    static constexpr auto fields() {
        return std::tuple{json::field("id", &Bid::id),
                          json::field("impid", &Bid::impid),
                          json::field("price", &Bid::price),
                          json::field("adomain", &Bid::adomain),
                          json::field("cat", &Bid::cat),
                          json::field("crid", &Bid::crid),
                          json::omittableField("mtype", &Bid::mtype),
                          json::field("adm", &Bid::adm),
                          json::omittableField("adid", &Bid::adid),
                          json::omittableField("iurl", &Bid::iurl),
                          json::omittableField("attr", &Bid::attr),
                          json::omittableField("cid", &Bid::cid),
                          json::omittableField("nurl", &Bid::nurl),
                          json::omittableField("w", &Bid::w),
                          json::omittableField("h", &Bid::h)};
    }
};

// The bid type is a parameter so that a record derived from Bid, with a fields() of its own, can
// travel in the same envelope.
template <class BidRecord>
struct SeatBidOf {
    std::string seat;
    std::vector<BidRecord> bid;

    static constexpr auto fields() {
        return std::tuple{json::field("seat", &SeatBidOf::seat), json::field("bid", &SeatBidOf::bid)};
    }
};

template <class BidRecord>
struct BidResponseOf {
    std::optional<std::string> bidid;
    // Repeats BidRequest::id, which ties the reply to its request; bidid is the bidder's own id
    // for the reply.
    std::string id;
    // One currency for the whole reply: the prices in the bids carry none of their own.
    std::string cur;
    // Having no bid can show as an empty list here or as seats whose bid lists are empty, so a
    // reader checks both levels before it takes a first element.
    std::vector<SeatBidOf<BidRecord>> seatbid;

    static constexpr auto fields() {
        return std::tuple{json::omittableField("bidid", &BidResponseOf::bidid), json::field("id", &BidResponseOf::id),
                          json::field("cur", &BidResponseOf::cur), json::field("seatbid", &BidResponseOf::seatbid)};
    }
};

using SeatBid = SeatBidOf<Bid>;
using BidResponse = BidResponseOf<Bid>;

}  // namespace engine::nativeads::openrtb
