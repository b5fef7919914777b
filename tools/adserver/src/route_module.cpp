/*
 * Registers HTTP handlers so that their requests are logged and their exceptions become JSON error
 * answers. GET and OPTIONS handlers are wrapped by guarded alone; methods that may carry a body
 * also pass through readingBody, which collects the body first and then calls the guarded handler.
 * The file also builds the server's own base address and puts it into texts that hold the macro.
 */
#include "devserver/route_module.hpp"

#include "devserver/http_json.hpp"

#include <fmt/format.h>

#include <exception>
#include <utility>

namespace devserver {

std::string ServerAddress::baseUrl() const { return fmt::format("http://{}:{}", kLoopbackHost, port()); }

std::string ServerAddress::expand(std::string_view text) const {
    const std::string base = baseUrl();
    std::string expanded;
    // The search goes on behind each macro found, so inserted text is never scanned again.
    for (std::size_t at = text.find(kBaseUrlMacro); at != std::string_view::npos; at = text.find(kBaseUrlMacro)) {
        expanded.append(text.substr(0, at)).append(base);
        text.remove_prefix(at + kBaseUrlMacro.size());
    }
    return expanded.append(text);
}

RecordedRequest recordOf(const httplib::Request& request) {
    // The last field, bodySize, is left at 0 because RequestLog::record sets it from the body.
    return {request.method, request.path, request.target, request.get_header_value("Content-Type"), request.body, 0};
}

void Routes::get(const std::string& pattern, Handler handler) { server_.Get(pattern, guarded(std::move(handler))); }

void Routes::post(const std::string& pattern, Handler handler) {
    server_.Post(pattern, readingBody(guarded(std::move(handler))));
}

void Routes::any(const std::string& pattern, const Handler& handler) {
    const Handler recorded = guarded(handler);
    server_.Get(pattern, recorded);
    server_.Post(pattern, readingBody(recorded));
    server_.Put(pattern, readingBody(recorded));
    server_.Patch(pattern, readingBody(recorded));
    server_.Delete(pattern, readingBody(recorded));
    server_.Options(pattern, recorded);
}

Routes::Handler Routes::guarded(Handler handler) {
    // The log is captured by reference and must outlive the registered handlers. Recording comes
    // before the call, so a request whose handler throws is still logged.
    return [&log = log_, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        log.record(recordOf(request));
        try {
            handler(request, response);
        } catch (const BadRequest& error) {
            sendJson(response, 400, errorBody(error.what()));
        } catch (const std::exception& error) {
            sendJson(response, 500, errorBody(fmt::format("internal error: {}", error.what())));
        }
    };
}

// httplib caps only a body that states its Content-Length (it skips the body and sets 413);
// a chunked one it would read whole, so the body is read here and counted as it comes.
httplib::Server::HandlerWithContentReader Routes::readingBody(Handler handler) {
    return [&log = log_, limit = maxBodyBytes_, handler = std::move(handler)](
               const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader) {
        std::string body;
        bool tooLarge = false;
        const auto append = [&](const char* data, std::size_t size) {
            // The body never exceeds the limit, so the subtraction can't wrap around. With a limit
            // of 10 and 7 bytes held, a chunk of 4 is refused because only 3 are left; returning
            // false stops the reader.
            if (size > limit - body.size()) {
                tooLarge = true;
                return false;
            }
            body.append(data, size);
            return true;
        };
        // A multipart body is read as its parts' contents, one after the other.
        const bool complete = request.is_multipart_form_data()
                                  ? reader([](const httplib::MultipartFormData&) { return true; }, append)
                                  : reader(append);
        if (complete) {
            // The request is const and its body was taken by the reader, so the handler gets a
            // copy with the body filled in. Logging is left to the guarded handler, which keeps it
            // to one record per request.
            httplib::Request withBody = request;
            withBody.body = std::move(body);
            handler(withBody, response);
            return;
        }
        // The guarded handler doesn't run on this path, so the request is logged here with the
        // part of the body that was read.
        RecordedRequest record = recordOf(request);
        record.body = std::move(body);
        log.record(std::move(record));
        if (tooLarge || response.status == 413) {
            sendJson(response, 413, errorBody(fmt::format("request body over the limit of {} bytes", limit)));
        } else {
            sendJson(response, 400, errorBody("request body could not be read"));
        }
        // What is left of the body is not read; the connection can't carry another request.
        response.set_header("Connection", "close");
    };
}

}  // namespace devserver
