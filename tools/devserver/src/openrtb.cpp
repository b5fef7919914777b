/*
 * Reads the terms of a bid request, chooses the auction's currency and converts prices between it
 * and USD. Rates are units per USD throughout, so configured prices are multiplied by them, while
 * floors and reported prices are divided. checkedRates builds the table when the configuration is
 * read and admits only positive rates, which the divisions rely on. Faults in the configuration
 * throw ConfigError, and faults in requests and notices throw BadRequest. The only state kept
 * between calls is the atomic counter behind bid ids.
 */
#include "openrtb.hpp"

#include "tools/devserver/route_module.hpp"

#include "tools/devserver/http_json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace devserver::openrtb {

namespace {

constexpr std::string_view kUsd = "USD";

bool isCurrencyCode(std::string_view code) {
    return code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// USD is answered without the table, which checkedRates keeps it out of. Codes match exactly, so
// "eur" has no rate even when "EUR" does.
std::optional<double> rateOf(std::string_view code, const CurrencyRates& rates) {
    if (code == kUsd) {
        return 1.0;
    }
    const auto found = rates.find(code);
    return found == rates.end() ? std::nullopt : std::optional<double>(found->second);
}

std::string lowerCase(std::string text) {
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

// What the terms are read from: the shared request's members both services read.
struct RequestTerms : rtb::BidRequest {
    static constexpr auto fields() {
        using R = RequestTerms;
        namespace json = engine::json;
        // "imp" is left out on purpose of this table: readAuction looks only at its size and kind,
        // and readImpressions reads the entries.
        return std::tuple{json::field("id", &R::id),     json::field("cur", &R::cur),   json::field("bcat", &R::bcat),
                          json::field("badv", &R::badv), json::field("test", &R::test), json::field("tmax", &R::tmax)};
    }
};

std::optional<double> parseNumber(std::string_view text) {
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Comparing end refuses trailing text such as "1.5x". from_chars also accepts "nan", which
    // compares false with both bounds, so isfinite has to catch it.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number) || number < 0 ||
        number > kMaxReportedPrice) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

CurrencyRates checkedRates(const std::map<std::string, engine::json::RawValue>& given, std::string_view where) {
    CurrencyRates rates;
    for (const auto& [code, entry] : given) {
        const ordered_json& rate = entry.value;
        const std::string path = fmt::format("{}.{}", where, code);
        // A configured USD rate would never be used, since rateOf answers 1 without looking it up,
        // so it is refused rather than ignored.
        if (!isCurrencyCode(code) || code == kUsd) {
            throw ConfigError(fmt::format(
                "config: {} is not a currency code of three capital letters other than USD (prices are in USD)", path));
        }
        // is_number comes first because get<double> throws its own exception for other kinds of
        // value. Zero is refused because amounts are divided by the rate.
        if (!rate.is_number() || !std::isfinite(rate.get<double>()) || rate.get<double>() <= 0) {
            throw ConfigError(fmt::format("config: {} must be a positive number of {} per USD", path, code));
        }
        rates.emplace(code, rate.get<double>());
    }
    return rates;
}

// A tmax of exactly 10 is still answered and 9 is not; a request without tmax sets no limit.
bool AuctionTerms::answerable() const { return !currency.empty() && (!tmax || *tmax >= kMinTmaxMilliseconds); }

bool AuctionTerms::blocks(const std::vector<std::string>& adomain, const std::vector<std::string>& cat) const {
    const bool blockedDomain = std::any_of(adomain.begin(), adomain.end(), [this](const std::string& domain) {
        // readAuction has already lowered badv, so only the bid's domain is lowered here. Whole
        // names are compared: "example.com" does not match "ads.example.com". Categories below are
        // compared as given.
        return std::find(badv.begin(), badv.end(), lowerCase(domain)) != badv.end();
    });
    const bool blockedCategory = std::any_of(cat.begin(), cat.end(), [this](const std::string& category) {
        return std::find(bcat.begin(), bcat.end(), category) != bcat.end();
    });
    return blockedDomain || blockedCategory;
}

// At 0.92 per USD, 1.25 becomes 1.15, and 0.333333 becomes 0.30666636, rounded to 0.306666.
double AuctionTerms::price(double usd) const {
    // To the millionth, so that a converted price reads as it would be written.
    return std::round(usd * perUsd * 1e6) / 1e6;
}

// reportedPriceUsd and isTestNotice read these parameters back by name, so the names must change
// together.
std::string AuctionTerms::noticeQuery() const { return fmt::format("cur={}{}", currency, test ? "&test=1" : ""); }

AuctionTerms readAuction(const ordered_json& request, const CurrencyRates& rates) {
    const auto imps = request.find("imp");
    // Counted on the raw JSON, before anything is converted, so an oversized request costs no
    // further reading.
    if (imps != request.end() && imps->is_array() && imps->size() > kMaxImpressions) {
        throw BadRequest(
            fmt::format("bid request has {} impressions; at most {} are read", imps->size(), kMaxImpressions));
    }
    RequestTerms read;
    try {
        read = engine::json::fromRequestJson<RequestTerms>(request);
    } catch (const engine::json::ReadError& error) {
        throw refusedMember(error);
    }
    if (!read.id) {
        throw BadRequest("bid request lacks \"id\"");
    }
    if (imps == request.end()) {
        throw BadRequest("bid request lacks \"imp\"");
    }
    if (!imps->is_array() || imps->empty()) {
        throw BadRequest("bid request's \"imp\" must be an array of at least one impression");
    }
    const std::int64_t test = read.test.value_or(0);
    if (test != 0 && test != 1) {
        throw BadRequest("bid request's test must be 0 or 1");
    }

    AuctionTerms terms;
    terms.id = std::move(*read.id);
    // An empty list counts as an absent one. perUsd keeps its default of 1, which is the rate of
    // USD.
    if (!read.cur || read.cur->empty()) {
        terms.currency = kUsd;
    } else {
        for (const std::string& code : *read.cur) {
            // With only EUR configured at 0.92, a cur of ["GBP", "EUR"] gives EUR and 0.92. If no
            // code has a rate, currency stays empty and answerable() is false; the request is not
            // refused.
            if (const std::optional<double> rate = rateOf(code, rates)) {
                terms.currency = code;
                terms.perUsd = *rate;
                break;
            }
        }
    }
    // value_or returns a vector of its own, which the loop keeps alive, so its strings can be
    // moved from.
    for (std::string& domain : std::move(read.badv).value_or(std::vector<std::string>{})) {
        terms.badv.push_back(lowerCase(std::move(domain)));
    }
    terms.bcat = std::move(read.bcat).value_or(std::vector<std::string>{});
    terms.test = test == 1;
    terms.tmax = read.tmax;
    return terms;
}

BadRequest refusedMember(const engine::json::ReadError& error, std::string_view within) {
    // "imp[0].native.request" and "assets[0]" are joined by a dot, while a path starting with "["
    // follows directly. An empty part adds no stray dot.
    const std::string_view separator = within.empty() || error.path().empty() || error.path().front() == '[' ? "" : ".";
    return BadRequest(fmt::format("bid request's {}{}{}: {}", within, separator, error.path(), error.problem()));
}

void requireId(const rtb::Imp& imp, std::size_t index) {
    if (!imp.id) {
        throw BadRequest(fmt::format("imp[{}] lacks \"id\"", index));
    }
}

std::optional<double> floorInUsd(const rtb::Imp& imp, std::size_t index, const CurrencyRates& rates) {
    const double floor = imp.bidfloor.value_or(0.0);
    if (floor < 0) {
        throw BadRequest(fmt::format("imp[{}].bidfloor must be a number of at least 0", index));
    }
    const std::optional<double> rate = rateOf(imp.bidfloorcur.value_or(std::string(kUsd)), rates);
    // A floor of 1.84 at 0.92 per USD is 2 USD. The currency counts even for a floor of 0: without
    // a rate the result is nothing.
    return rate ? std::optional<double>(floor / *rate) : std::nullopt;
}

std::vector<std::string> seatsFor(const rtb::Imp& imp, const std::vector<std::string>& configured) {
    if (!imp.ext) {
        return configured;
    }
    // A prebid.bidder that is present wins even when empty; the configured seats then bid, and
    // ext.bidder is not consulted.
    const std::optional<rtb::BidderCodes>& named =
        imp.ext->prebid && imp.ext->prebid->bidder ? imp.ext->prebid->bidder : imp.ext->bidder;
    if (!named || named->empty()) {
        return configured;
    }
    std::vector<std::string> seats;
    for (const auto& [code, params] : *named) {
        if (seats.size() == kMaxNamedSeats) {
            break;
        }
        seats.push_back(code);
    }
    return seats;
}

std::string uniqueBidId(std::string_view prefix) {
    // One counter serves every prefix. The atomic increment alone makes the numbers distinct, so
    // relaxed order is enough; fetch_add returns the old value, so the first id ends in 1.
    static std::atomic<std::uint64_t> bidsMade{0};
    return fmt::format("{}-{}", prefix, bidsMade.fetch_add(1, std::memory_order_relaxed) + 1);
}

bool isTestNotice(const Request& request) { return request.get_param_value("test") == "1"; }

std::optional<double> reportedPriceUsd(const Request& request, const CurrencyRates& rates) {
    if (!request.has_param("price")) {
        return std::nullopt;
    }
    const std::string text = request.get_param_value("price");
    // Tested before parsing, which would refuse the macro as no number.
    if (text == kPriceMacro || text == kPriceMacro.substr(1)) {
        return std::nullopt;
    }
    const std::optional<double> price = parseNumber(!text.empty() && text.front() == '$' ? text.substr(1) : text);
    if (!price) {
        throw BadRequest(fmt::format("price must be a number from 0 to {}, not \"{}\"", kMaxReportedPrice, text));
    }
    // Looked at only once a price is known, so a notice without one is not refused for its
    // currency.
    const std::string currency = request.has_param("cur") ? request.get_param_value("cur") : std::string(kUsd);
    const std::optional<double> rate = rateOf(currency, rates);
    if (!rate) {
        throw BadRequest(fmt::format("cur \"{}\" is not a currency this server converts", currency));
    }
    // A reported 1.15 at 0.92 per USD is 1.25 USD, the reverse of AuctionTerms::price.
    return *price / *rate;
}

}  // namespace devserver::openrtb
