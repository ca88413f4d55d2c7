/*
 * Answers a request for a byte range of a file on disk, Base64-encoded. The request's members are
 * checked before a path is built from them; the reply then comes from the file or is a 404, and a
 * script file beside it may change that reply last. Nothing is kept between calls, so an edited
 * file or script shows in the next answer.
 */
#include "canvas_ops.hpp"
#include "base/base64.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "websocket.hpp"

namespace stub_agent::canvas {
namespace {

json failure(int status, std::string error) { return {{"ok", false}, {"status", status}, {"error", std::move(error)}}; }


// A relative path of plain segments: nothing that could leave the artifact's folder.
bool plain(std::string_view path) {
    // A trailing or doubled slash leaves an empty segment, so "a/" and "a//b" are refused like
    // "a/../b"; dots inside a name, as in "a..b", pass.
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
    for (;;) {
        auto slash = path.find('/');
        auto segment = path.substr(0, slash);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

std::optional<std::string> content_type_of(const std::filesystem::path& file) {
    static const std::map<std::string, std::string, std::less<>> types{
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},   {".json", "application/json"},
        {".png", "image/png"},                 {".svg", "image/svg+xml"},
        {".txt", "text/plain; charset=utf-8"},
    };
    // The match is on the last extension, with its case, so "x.HTML" has no type and its reply
    // goes out without "content_type".
    auto found = types.find(file.extension().string());
    if (found == types.end()) return std::nullopt;
    return found->second;
}

std::optional<json> canvas_file(const json& request, const std::shared_ptr<Peer>&) {
    const char* root = std::getenv("OVRA_STUB_CANVAS_DIR");
    if (root == nullptr || *root == '\0') return failure(404, "The stand-in agent has no canvas files.");
    auto id = request.find("artifact_id");
    auto path = request.find("path");
    auto offset = request.find("offset");
    auto length = request.find("length");
    if (id == request.end() || !id->is_string() || path == request.end() || !path->is_string() ||
        offset == request.end() || !offset->is_number_unsigned() || length == request.end() ||
        !length->is_number_unsigned())
        return failure(400, "canvas.file wants artifact_id, path, offset and length");
    // The id must be one segment: "a/b" passes plain() but would name a subfolder instead of an
    // artifact.
    if (!plain(id->get<std::string>()) || id->get<std::string>().find('/') != std::string::npos ||
        !plain(path->get<std::string>()))
        return failure(400, "not a file of the page");

    std::filesystem::path file = std::filesystem::path(root) / id->get<std::string>() / path->get<std::string>();
    json reply;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        reply = failure(404, "no such file");
    } else {
        auto size = std::filesystem::file_size(file, error);
        // Clamping the offset first keeps size - from from wrapping below zero. With size 10,
        // offset 8 and length 5 give count 2; offset 12 gives an empty piece.
        auto from = std::min<std::uint64_t>(offset->get<std::uint64_t>(), size);
        auto count = std::min<std::uint64_t>(length->get<std::uint64_t>(), size - from);
        std::string piece(static_cast<std::size_t>(count), '\0');
        std::ifstream in(file, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from));
        in.read(piece.data(), static_cast<std::streamsize>(count));
        reply = {{"ok", true}, {"size", size}, {"data", base64::encode(piece)}};
        if (auto type = content_type_of(file)) reply["content_type"] = *type;
    }

    std::filesystem::path script = file;
    // The suffix follows the whole name, as in "index.html.reply.json", and is tried even after a
    // 404, so a script can replace that answer too.
    script += ".reply.json";
    if (std::ifstream in(script); in) {
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // With exceptions off, malformed JSON becomes a discarded value, fails is_object() and
        // leaves the reply as it was.
        json members = json::parse(text, nullptr, false);
        if (members.is_object()) {
            for (auto& [key, value] : members.items()) reply[key] = value;
        }
    }
    return reply;
}

}  // namespace

const std::map<std::string, Handler, std::less<>>& handlers() {
    static const std::map<std::string, Handler, std::less<>> table{{"canvas.file", canvas_file}};
    return table;
}

}  // namespace stub_agent::canvas
