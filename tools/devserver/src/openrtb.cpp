#include "openrtb.hpp"

#include "tools/devserver/route_module.hpp"

#include "json_int.hpp"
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

std::optional<double> rateOf(std::string_view code, const CurrencyRates& rates) {
    if (code == kUsd) {
        return 1.0;
    }
    const auto found = rates.find(code);
    return found == rates.end() ? std::nullopt : std::optional<double>(found->second);
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

// An optional array of strings; empty when absent.
std::vector<std::string> textList(const ordered_json& object, std::string_view key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return {};
    }
    const bool texts = found->is_array() && std::all_of(found->begin(), found->end(),
                                                        [](const ordered_json& entry) { return entry.is_string(); });
    if (!texts) {
        throw BadRequest(fmt::format("{}{} must be an array of strings", where, key));
    }
    return found->get<std::vector<std::string>>();
}

const ordered_json* objectMember(const ordered_json& object, std::string_view key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_object() ? &*found : nullptr;
}

std::optional<double> parseNumber(std::string_view text) {
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number) || number < 0 ||
        number > kMaxReportedPrice) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::optional<int> integerMember(const ordered_json& object, std::string_view key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return std::nullopt;
    }
    const std::optional<int> number = asInt32(*found);
    if (!number) {
        throw BadRequest(fmt::format("{}{} must be a 32-bit integer", where, key));
    }
    return number;
}

CurrencyRates checkedRates(const std::map<std::string, engine::json::RawValue>& given, std::string_view where) {
    CurrencyRates rates;
    for (const auto& [code, entry] : given) {
        const ordered_json& rate = entry.value;
        const std::string path = fmt::format("{}.{}", where, code);
        if (!isCurrencyCode(code) || code == kUsd) {
            throw ConfigError(fmt::format(
                "config: {} is not a currency code of three capital letters other than USD (prices are in USD)", path));
        }
        if (!rate.is_number() || !std::isfinite(rate.get<double>()) || rate.get<double>() <= 0) {
            throw ConfigError(fmt::format("config: {} must be a positive number of {} per USD", path, code));
        }
        rates.emplace(code, rate.get<double>());
    }
    return rates;
}

bool AuctionTerms::answerable() const { return !currency.empty() && (!tmax || *tmax >= kMinTmaxMilliseconds); }

bool AuctionTerms::blocks(const std::vector<std::string>& adomain, const std::vector<std::string>& cat) const {
    const bool blockedDomain = std::any_of(adomain.begin(), adomain.end(), [this](const std::string& domain) {
        return std::find(badv.begin(), badv.end(), lowerCase(domain)) != badv.end();
    });
    const bool blockedCategory = std::any_of(cat.begin(), cat.end(), [this](const std::string& category) {
        return std::find(bcat.begin(), bcat.end(), category) != bcat.end();
    });
    return blockedDomain || blockedCategory;
}

double AuctionTerms::price(double usd) const {
    // To the millionth, so that a converted price reads as it would be written.
    return std::round(usd * perUsd * 1e6) / 1e6;
}

std::string AuctionTerms::noticeQuery() const { return fmt::format("cur={}{}", currency, test ? "&test=1" : ""); }

AuctionTerms readAuction(const ordered_json& request, const CurrencyRates& rates) {
    AuctionTerms terms;
    const auto id = request.find("id");
    if (id == request.end()) {
        throw BadRequest("bid request lacks \"id\"");
    }
    if (!id->is_string()) {
        throw BadRequest("bid request's \"id\" must be a string");
    }
    terms.id = id->get<std::string>();
    const auto imps = request.find("imp");
    if (imps == request.end()) {
        throw BadRequest("bid request lacks \"imp\"");
    }
    if (!imps->is_array() || imps->empty()) {
        throw BadRequest("bid request's \"imp\" must be an array of at least one impression");
    }
    if (imps->size() > kMaxImpressions) {
        throw BadRequest(
            fmt::format("bid request has {} impressions; at most {} are read", imps->size(), kMaxImpressions));
    }
    terms.imps = &*imps;

    const std::vector<std::string> currencies = textList(request, "cur", "bid request's ");
    if (currencies.empty()) {
        terms.currency = kUsd;
    }
    for (const std::string& code : currencies) {
        if (const std::optional<double> rate = rateOf(code, rates)) {
            terms.currency = code;
            terms.perUsd = *rate;
            break;
        }
    }
    for (std::string& domain : textList(request, "badv", "bid request's ")) {
        terms.badv.push_back(lowerCase(std::move(domain)));
    }
    terms.bcat = textList(request, "bcat", "bid request's ");
    const int test = integerMember(request, "test", "bid request's ").value_or(0);
    if (test != 0 && test != 1) {
        throw BadRequest("bid request's test must be 0 or 1");
    }
    terms.test = test == 1;
    terms.tmax = integerMember(request, "tmax", "bid request's ");
    return terms;
}

std::optional<double> floorInUsd(const ordered_json& imp, const std::string& where, const CurrencyRates& rates) {
    const auto floor = imp.find("bidfloor");
    if (floor == imp.end()) {
        return 0.0;
    }
    if (!floor->is_number() || !std::isfinite(floor->get<double>()) || floor->get<double>() < 0) {
        throw BadRequest(fmt::format("{}.bidfloor must be a number of at least 0", where));
    }
    std::string currency(kUsd);
    if (const auto given = imp.find("bidfloorcur"); given != imp.end()) {
        if (!given->is_string()) {
            throw BadRequest(fmt::format("{}.bidfloorcur must be a string", where));
        }
        currency = given->get<std::string>();
    }
    const std::optional<double> rate = rateOf(currency, rates);
    return rate ? std::optional<double>(floor->get<double>() / *rate) : std::nullopt;
}

std::vector<std::string> seatsFor(const ordered_json& imp, const std::string& where,
                                  const std::vector<std::string>& configured) {
    const ordered_json* ext = objectMember(imp, "ext");
    if (!ext) {
        return configured;
    }
    const ordered_json* prebid = objectMember(*ext, "prebid");
    const bool inPrebid = prebid && prebid->contains("bidder");
    const ordered_json& holder = inPrebid ? *prebid : *ext;
    const auto named = holder.find("bidder");
    if (named == holder.end()) {
        return configured;
    }
    if (!named->is_object()) {
        throw BadRequest(
            fmt::format("{}.ext.{}bidder must be an object keyed by bidder code", where, inPrebid ? "prebid." : ""));
    }
    if (named->empty()) {
        return configured;
    }
    std::vector<std::string> seats;
    for (const auto& [code, params] : named->items()) {
        if (seats.size() == kMaxNamedSeats) {
            break;
        }
        seats.push_back(code);
    }
    return seats;
}

std::string uniqueBidId(std::string_view prefix) {
    static std::atomic<std::uint64_t> bidsMade{0};
    return fmt::format("{}-{}", prefix, bidsMade.fetch_add(1, std::memory_order_relaxed) + 1);
}

bool isTestNotice(const Request& request) { return request.get_param_value("test") == "1"; }

std::optional<double> reportedPriceUsd(const Request& request, const CurrencyRates& rates) {
    if (!request.has_param("price")) {
        return std::nullopt;
    }
    const std::string text = request.get_param_value("price");
    if (text == kPriceMacro || text == kPriceMacro.substr(1)) {
        return std::nullopt;
    }
    const std::optional<double> price = parseNumber(!text.empty() && text.front() == '$' ? text.substr(1) : text);
    if (!price) {
        throw BadRequest(fmt::format("price must be a number from 0 to {}, not \"{}\"", kMaxReportedPrice, text));
    }
    const std::string currency = request.has_param("cur") ? request.get_param_value("cur") : std::string(kUsd);
    const std::optional<double> rate = rateOf(currency, rates);
    if (!rate) {
        throw BadRequest(fmt::format("cur \"{}\" is not a currency this server converts", currency));
    }
    return *price / *rate;
}

}  // namespace devserver::openrtb
