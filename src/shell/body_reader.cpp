/*
 * Parses small command bodies at once and large ones on a runtime strand, with a shared count
 * deciding when a small one must queue behind them.
 */
#include "shell/body_reader.hpp"

#include "shell/main_thread.hpp"

#include <asio/post.hpp>

#include <utility>

namespace shell {

BodyReader::BodyReader(asio::any_io_executor runtime, Parse parse)
    : reader_(asio::make_strand(std::move(runtime))), parse_(std::move(parse)) {}

void BodyReader::read(std::string body, Dispatch dispatch) {
    if (body.size() < runtime_body_size && *in_reading_ == 0) return dispatch(parse_(body));
    ++*in_reading_;
    asio::post(reader_, [parse = parse_, in_reading = in_reading_, body = std::move(body),
                         dispatch = std::move(dispatch)]() mutable {
        json args = parse(body);
        on_main_thread([in_reading = std::move(in_reading), args = std::move(args),
                        dispatch = std::move(dispatch)]() mutable {
            // Changed only on the main thread, so it needs no lock; lowered before dispatching, so
            // a read made by the handler sees the current count.
            --*in_reading;
            dispatch(std::move(args));
        });
    });
}

}  // namespace shell
