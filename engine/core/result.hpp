// Result<T>: the answer of a fallible call: a value, or a snake_case reason word saying why
// there is none. Nothing throws across a module boundary; callers test ok() before value().
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace velkstra {

template <class T>
class Result {
public:
    static Result success(T value) {
        Result r;
        r.value_ = std::move(value);
        return r;
    }
    static Result failure(std::string reason) {
        assert(!reason.empty());
        Result r;
        r.reason_ = std::move(reason);
        return r;
    }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const {
        assert(ok());
        return *value_;
    }
    T& value() {
        assert(ok());
        return *value_;
    }
    // Empty when ok().
    const std::string& reason() const { return reason_; }

private:
    Result() = default;
    std::optional<T> value_;
    std::string reason_;
};

}  // namespace velkstra
