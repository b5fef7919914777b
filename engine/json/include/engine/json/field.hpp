#pragma once

#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace engine::json {

// One declared field of a record: its JSON key and the data member that holds it. An exact read
// refuses a record that lacks (or has null for) a required field's key; other reads don't care.
// An omittable field's empty std::optional is left out of the written object, not written as null.
template <class RecordType, class MemberType>
struct Field {
    using Record = RecordType;
    using Member = MemberType;

    std::string_view name;
    MemberType RecordType::*member;
    bool required = false;
    bool omittedWhenEmpty = false;
};

template <class RecordType, class MemberType>
constexpr Field<RecordType, MemberType> field(std::string_view name, MemberType RecordType::*member) {
    return {name, member};
}

template <class RecordType, class MemberType>
constexpr Field<RecordType, MemberType> requiredField(std::string_view name, MemberType RecordType::*member) {
    return {name, member, true};
}

// For members that a protocol leaves out when they have no value (OpenRTB's optional members).
template <class RecordType, class ValueType>
constexpr Field<RecordType, std::optional<ValueType>> omittableField(std::string_view name,
                                                                     std::optional<ValueType> RecordType::*member) {
    return {name, member, false, true};
}

// A plain record that declares its fields once, in the order they are written:
//
//     struct Credentials {
//         std::string client_id;
//         std::string game_id;
//         static constexpr auto fields() {
//             return std::tuple{json::field("client_id", &Credentials::client_id),
//                               json::field("game_id", &Credentials::game_id)};
//         }
//     };
template <class T>
concept Record = std::is_class_v<T> && std::is_default_constructible_v<T> && requires {
    T::fields();
};

}  // namespace engine::json
