/*
 * Maps URL paths under /play/ to files of one folder and sends them over HTTP. The constructor
 * fixes the folder in canonical form. For each GET, Resolve checks the path name by name, follows
 * links and accepts only a regular file still inside that folder. The route handler then reads the
 * file whole and labels it by extension. Nothing is cached between requests, and the folder never
 * changes after construction, so handlers can share the object without a lock.
 */
#include "tools/tracker/TrackerPages.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace Tracker {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Prefix = "/play/";

// A name of the path: letters, digits and "-_." only, not starting with a dot.
bool PlainName(std::string_view name) {
    // The leading dot test covers "..", "." and hidden names at once; the empty test refuses a
    // double slash such as "a//b".
    if (name.empty() || name.front() == '.') return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Compares whole path components, not characters: with root /srv/play, the file /srv/play2/a
// differs at "play2" and counts as outside. Both paths must be canonical, or a ".." or link could
// hide where the file really is.
bool Inside(const fs::path& root, const fs::path& file) {
    const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return rootEnd == root.end();
}

}  // namespace

// A folder that does not exist cannot be made canonical and ends up empty, so Resolve answers as
// if none had been given.
TrackerPages::TrackerPages(fs::path folder) {
    if (folder.empty()) return;
    std::error_code ec;
    _folder = fs::canonical(folder, ec);
    if (ec) _folder.clear();
}

// The match is case-sensitive, so "A.PNG" gets the fallback type. The views point at string
// literals and stay valid.
std::string_view TrackerPages::MimeType(const fs::path& file) {
    static const std::pair<std::string_view, std::string_view> Types[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
    };
    const std::string extension = file.extension().string();
    for (const auto& [ending, type] : Types)
        if (extension == ending) return type;
    return "application/octet-stream";
}

PlayFile TrackerPages::Resolve(std::string_view path) const {
    if (_folder.empty())
        return {{},
                404,
                "The game's web build is not served here: build it and start the tracker with --play "
                "build-web/play (`make web` does both)."};
    if (path.substr(0, Prefix.size()) != Prefix)
        return {{}, 404, "Not a page of the game: its pages are under /play/."};
    std::string_view rest = path.substr(Prefix.size());
    if (rest.empty()) rest = "index.html";
    fs::path file = _folder;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        if (!PlainName(name)) return {{}, 404, "No such file: the path may hold only plain names (no \"..\")."};
        file /= std::string(name);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // A trailing slash asks for that folder's index: "levels/" leaves `rest` empty after
        // "levels" and becomes levels/index.html.
        if (slash != std::string_view::npos && rest.empty()) file /= "index.html";
    }
    // Links inside the folder must not lead out of it.
    std::error_code ec;
    const fs::path real = fs::canonical(file, ec);
    if (ec || !Inside(_folder, real) || !fs::is_regular_file(real, ec))
        return {{}, 404, "No such file in the game's web build."};
    return {real, 200, {}};
}

void TrackerPages::Install(httplib::Server& server) const {
    server.Get("/play",
               [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/play/", 301); });
    server.Get("/play/.*", [this](const httplib::Request& request, httplib::Response& response) {
        const PlayFile found = Resolve(request.path);
        if (found.File.empty()) {
            response.status = found.Status;
            response.set_content(found.Problem + "\n", "text/plain; charset=utf-8");
            return;
        }
        std::ifstream in(found.File, std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A failed open sets the fail bit without end of file and gives 500; an empty file opens
        // normally and is sent as an empty body.
        if (!in.good() && !in.eof()) {
            response.status = 500;
            response.set_content("The file could not be read.\n", "text/plain; charset=utf-8");
            return;
        }
        // A rebuilt game is picked up by the next load.
        response.set_header("Cache-Control", "no-cache");
        response.set_content(std::move(body), std::string(MimeType(found.File)));
    });
}

}  // namespace Tracker
