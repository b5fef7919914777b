#include "engine/http/request.hpp"

namespace engine::http {

RequestError::RequestError(const Result& result)
    : std::runtime_error(result.error), outcome_(result.outcome), status_(result.status) {}

Result throwIfFailed(Result result) {
    if (!result.ok()) {
        throw RequestError(result);
    }
    return result;
}

}  // namespace engine::http
