#pragma once
// The canvas's current artifact as the agent last sent it. A page may be built of
// millions of values, and it is read on every proxy connection, canvas request and
// navigation decision, so the link keeps it as one immutable value that every reader
// shares: a read costs a reference count, never a copy, and a new artifact replaces the
// stored pointer whole, leaving what an earlier reader holds untouched.
#include "base/json.hpp"

#include <memory>
#include <optional>

using Artifact = std::shared_ptr<const json>;

// A borrowed look at an artifact, or at none, for the pure functions that read one: it
// takes the shared value as well as a plain value or optional (what tests build), copying
// none of them.
// It lives no longer than the call it is passed to.
class ArtifactRef {
public:
    ArtifactRef(std::nullopt_t) noexcept {}
    ArtifactRef(const Artifact& artifact) noexcept : value_(artifact.get()) {}
    ArtifactRef(const json& artifact) noexcept : value_(&artifact) {}
    ArtifactRef(const std::optional<json>& artifact) noexcept : value_(artifact ? &*artifact : nullptr) {}

    explicit operator bool() const noexcept { return value_ != nullptr; }
    const json& operator*() const noexcept { return *value_; }
    const json* operator->() const noexcept { return value_; }

private:
    const json* value_ = nullptr;
};
