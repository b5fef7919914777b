#include "engine/http/client.hpp"

#include "exchange.hpp"

namespace engine::http {

Result send(const Request& request) {
    if (std::string problem = detail::requestProblem(request); !problem.empty()) {
        return detail::transportFailure(std::move(problem));
    }
    detail::Exchange exchange(request);
    return exchange.finish(curl_easy_perform(exchange.handle()));
}

}  // namespace engine::http
