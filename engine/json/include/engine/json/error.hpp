#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine::json {

// The text is not JSON at all (syntax error, invalid UTF-8, empty text).
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The JSON holds a value of the wrong type (or out of range) for a declared field.
// path() names the field, for example "payload.DSPEndpoints[2]"; it is empty for the top level.
class ReadError : public std::runtime_error {
public:
    ReadError(std::string path, std::string_view problem);
    const std::string& path() const { return path_; }
    // What is wrong with the value, without its path ("expected string, got number 5").
    const std::string& problem() const { return problem_; }

private:
    std::string path_;
    std::string problem_;
};

// How a read meets a value that does not fit its field. Strict: ReadError naming the field.
// Lenient, for replies of outside services: a number or boolean read into text is its JSON text,
// a whole number reads into an integer, and any other misfit leaves the field at its fresh value.
// Exact, for our own configuration files: strict, and a key the record does not declare, or a
// required field's missing key, is a ReadError too.
// Checked, for requests that our servers answer: strict, but a whole number reads into an integer
// whatever its form (728.0 and 7.28e2 as 728), as clients that keep every number a double send them.
enum class Reading { Strict, Lenient, Exact, Checked };

// Where a read is in the document, and how strict it is. Lives on the stack while a record is
// read and is turned into text only when a read fails, so successful reads build no strings.
class FieldPath {
public:
    FieldPath() = default;
    explicit FieldPath(Reading reading) : reading_(reading) {}
    FieldPath(const FieldPath& parent, std::string_view key) : parent_(&parent), key_(key), reading_(parent.reading_) {}
    FieldPath(const FieldPath& parent, std::size_t index)
        : parent_(&parent), index_(index), isIndex_(true), reading_(parent.reading_) {}

    std::string text() const;
    bool lenient() const { return reading_ == Reading::Lenient; }
    bool exact() const { return reading_ == Reading::Exact; }
    // A whole float reads into an integer field.
    bool takesWholeFloats() const { return reading_ == Reading::Lenient || reading_ == Reading::Checked; }

private:
    const FieldPath* parent_ = nullptr;
    std::string_view key_;
    std::size_t index_ = 0;
    bool isIndex_ = false;
    Reading reading_ = Reading::Strict;
};

}  // namespace engine::json
