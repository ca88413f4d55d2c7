#pragma once
// Reads the bodies of the page's commands into JSON without stalling the window. A page's
// staged request body is megabytes of Base64, which takes the main thread long enough to
// be felt, so large bodies are parsed on the runtime, one after another; while any is on
// its way, later bodies (small ones too) follow it there, so commands reach their
// handlers on the main thread in the order they came.
#include "base/json.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/strand.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace shell {

class BodyReader {
public:
    // Bodies at least this long are parsed on the runtime.
    static constexpr std::size_t runtime_body_size = 64 * 1024;

    using Parse = std::function<json(std::string_view)>;
    using Dispatch = std::function<void(json args)>;

    // `parse` reads one body (tests pass one that notes where it runs).
    explicit BodyReader(asio::any_io_executor runtime, Parse parse = parse_json);

    // Main thread. Hands the parsed body to `dispatch`, on the main thread: at once when
    // the body is small and none is on its way, else once it is read and those before it
    // are dispatched. `dispatch` still runs if this reader is gone by then, so it checks
    // for itself whatever it needs alive.
    void read(std::string body, Dispatch dispatch);

private:
    asio::strand<asio::any_io_executor> reader_;
    Parse parse_;
    // Bodies on their way to the runtime and back; shared with them, so that one coming
    // back after this reader is gone touches nothing freed.
    std::shared_ptr<std::size_t> in_reading_ = std::make_shared<std::size_t>(0);
};

}  // namespace shell
