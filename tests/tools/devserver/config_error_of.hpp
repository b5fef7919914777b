#pragma once
// The message a config section is refused with, for the config readers' tests.

#include <string>

#include "tools/devserver/config_file.hpp"

namespace devservertest {

// What `Config::fromJson` throws for the JSON text `section`, or "no error".
template <class Config>
std::string configErrorOf(const std::string& section) {
    try {
        Config::fromJson(devserver::ordered_json::parse(section));
    } catch (const devserver::ConfigError& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace devservertest
