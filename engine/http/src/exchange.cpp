/*
 * Turns a Request into a configured curl easy handle, and what curl brings back into a Result.
 * requestProblem() has to come first, since the constructor passes header lines on unchecked. The
 * constructor escapes the URL, sets the options and gives curl pointers into the object itself, so
 * an Exchange must stay in place while curl runs. Meanwhile onBody and onHeader collect the body
 * and the status line, and finish() then combines them with curl's code.
 */
#include "exchange.hpp"

#include "status_line.hpp"

#include <fmt/format.h>

#include <strings.h>
#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "engine/core/text.hpp"

#if LIBCURL_VERSION_NUM < 0x075500
#error "libcurl 7.85 or later is needed for CURLOPT_PROTOCOLS_STR"
#endif

namespace engine::http::detail {

namespace {

constexpr const char* allowedProtocols = "http,https";

// An https address may only be redirected to https: a downgrade would drop the TLS protection.
const char* redirectProtocols(std::string_view url) {
    // The length is tested first because a string_view need not end in NUL. Schemes ignore case,
    // so "HTTPS:" counts too; an address without a scheme gets both protocols.
    return url.size() >= 6 && strncasecmp(url.data(), "https:", 6) == 0 ? "https" : allowedProtocols;
}

// Visible ASCII except ':' (the token characters of a header name, roughly).
bool isHeaderName(std::string_view name) {
    // Bytes of 0x80 and above fail whether char is signed (negative, so not above ' ') or unsigned
    // (not below 0x7f).
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 0x7f && c != ':'; });
}

// Line breaks, NUL and the like; a tab is allowed.
bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Without the cast, UTF-8 bytes would be negative where char is signed and would count as
        // controls.
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7f;
    });
}

bool hasHeader(const Request& request, const char* name) {
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [name](const Header& header) { return strcasecmp(header.name.c_str(), name) == 0; });
}

bool isSchemeCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

// Where the path begins: after "scheme://authority", or after a bare authority (curl takes
// "host/path" for http).
std::size_t pathStart(std::string_view url) {
    std::size_t from = 0;
    if (const std::size_t mark = url.find("://");
        mark != std::string_view::npos && mark > 0 && std::all_of(url.begin(), url.begin() + mark, isSchemeCharacter)) {
        from = mark + 3;
    }
    return std::min(url.find_first_of("/?#", from), url.size());
}

bool needsEscape(unsigned char byte) { return byte <= 0x20 || byte >= 0x7f; }

}  // namespace

void initCurl() {
    // The static keeps the first outcome: a failed initialisation is not tried again, and later
    // calls throw the same error.
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) {
        throw std::runtime_error(fmt::format("libcurl initialisation failed: {}", curl_easy_strerror(code)));
    }
}

std::string requestProblem(const Request& request) {
    for (const Header& header : request.headers) {
        if (!isHeaderName(header.name)) {
            // The refused name may itself hold control characters, so it goes through fitForLog;
            // below, the name has already passed the check.
            return fmt::format("invalid header name \"{}\"", fitForLog(header.name));
        }
        if (hasControlCharacter(header.value)) {
            return fmt::format("invalid value of header \"{}\"", header.name);
        }
    }
    return {};
}

std::string sendableUrl(std::string_view url) {
    const std::size_t path = pathStart(url);
    std::string sendable(url.substr(0, path));
    sendable.reserve(url.size());
    // "/a b" becomes "/a%20b", and a two-byte UTF-8 letter becomes two escapes, such as %C3%A9. An
    // existing "%20" is not escaped again, as '%' is not in the escaped range.
    for (const char c : url.substr(path)) {
        const auto byte = static_cast<unsigned char>(c);
        if (needsEscape(byte)) {
            sendable += fmt::format("%{:02X}", byte);
        } else {
            sendable.push_back(c);
        }
    }
    return sendable;
}

Result transportFailure(std::string error) {
    Result result;
    result.outcome = Outcome::TransportFailure;
    result.error = std::move(error);
    return result;
}

// request_ is declared before settings_, so it is already filled when its settings are read here.
Exchange::Exchange(Request request) : request_(std::move(request)), settings_(request_.settings.value_or(Settings{})) {
    initCurl();
    // Replaced before curl gets the pointer, and before the redirect rule is chosen from it.
    request_.url = sendableUrl(request_.url);
    handle_.reset(curl_easy_init());
    if (!handle_) {
        throw std::bad_alloc();
    }
    CURL* handle = handle_.get();
    curl_easy_setopt(handle, CURLOPT_URL, request_.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, allowedProtocols);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols(request_.url));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.caFile.empty()) {
        // Only the given authorities: no system directory besides them.
        curl_easy_setopt(handle, CURLOPT_CAINFO, settings_.caFile.c_str());
        // Clears any default directory built into curl, which would otherwise add authorities to
        // those of caFile.
        curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    }
    // Keeps curl from using signals for time-outs, which act on the whole process and do not suit
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText_);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.totalTimeout.count()));
    // curl_off_t is signed, so a larger size_t is capped rather than turned negative. This lets
    // curl stop early on a declared length over the limit; onBody counts the bytes that really
    // arrive.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min<std::size_t>(settings_.maxBodyBytes, INT64_MAX)));
    // With 0 redirects, following is switched off so that the 3xx reply itself is returned; a
    // MAXREDIRS of 0 alone would make curl fail at the first redirect.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, settings_.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(settings_.maxRedirects));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Exchange::onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Exchange::onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);

    for (const Header& header : request_.headers) {
        // "Name;" is curl's way of sending a header with an empty value.
        const std::string line =
            header.value.empty() ? header.name + ";" : fmt::format("{}: {}", header.name, header.value);
        addHeaderLine(line);
    }
    if (request_.method == Method::Post) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // The explicit size lets the body contain NUL bytes. curl does not copy the data, so
        // request_.body must stay unchanged until the exchange ends.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request_.body.data());
        // curl would add a form Content-Type of its own and wait for "100 Continue" on large bodies.
        if (!hasHeader(request_, "Content-Type")) {
            // A name with a colon and no value tells curl to leave out the header it would add
            // itself.
            addHeaderLine("Content-Type:");
        }
        if (!hasHeader(request_, "Expect")) {
            addHeaderLine("Expect:");
        }
    }
    // Set after the last line is added; curl keeps only the pointer, and headers_ still owns the
    // list.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers_.get());
}

void Exchange::addHeaderLine(const std::string& line) {
    // curl copies the line, so a temporary string will do. On failure the existing list is
    // untouched and still belongs to headers_.
    curl_slist* list = curl_slist_append(headers_.get(), line.c_str());
    if (list == nullptr) {
        throw std::bad_alloc();
    }
    if (!headers_) {
        headers_.reset(list);  // the first line; later ones are appended in place
    }
}

Result Exchange::finish(CURLcode code) {
    Result result;
    long status = 0;
    // Stays 0 when no status line arrived. A transfer that broke off after one keeps its status,
    // even though the outcome is a failure.
    curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
    result.status = status;
    if (code != CURLE_OK) {
        result.outcome = Outcome::TransportFailure;
        // A stop by onBody reaches curl as a mere write error, so the flag is needed to name the
        // real reason.
        if (bodyTooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
            result.error = fmt::format("reply body over the limit of {} bytes", settings_.maxBodyBytes);
        } else {
            // curl's text may quote the server (a redirect's address, say).
            result.error = fitForLog(errorText_[0] != '\0' ? errorText_ : curl_easy_strerror(code));
        }
        return result;
    }
    result.outcome = Outcome::Reply;
    // Moved rather than copied, so a second finish() would return an empty body.
    result.body = std::move(body_);
    if (status >= 400) {
        result.error = statusLine_.empty() ? fmt::format("HTTP {}", status) : fitForLog(statusLine_);
    }
    return result;
}

std::size_t Exchange::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& exchange = *static_cast<Exchange*>(self);
    const std::size_t bytes = size * count;
    // body_ never grows past the limit, so the subtraction cannot wrap, as adding the two sizes
    // might. With a limit of 10 and 8 bytes held, a piece of 3 is refused and one of 2 still fits.
    if (bytes > exchange.settings_.maxBodyBytes - exchange.body_.size()) {
        exchange.bodyTooLarge_ = true;
        return 0;  // makes curl abort the exchange
    }
    exchange.body_.append(data, bytes);
    return bytes;
}

// Keeps the status line of the last reply (redirects and interim replies come first).
std::size_t Exchange::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& exchange = *static_cast<Exchange*>(self);
    const std::size_t bytes = size * count;
    if (const auto statusLine = statusLineOf(std::string_view(data, bytes))) {
        exchange.statusLine_ = *statusLine;
    }
    // Any other count would make curl abort the exchange.
    return bytes;
}

}  // namespace engine::http::detail
