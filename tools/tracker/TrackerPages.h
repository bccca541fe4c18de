#pragma once
// The game's web build, served by the local tracker under "/play/" (`parry_tracker --play DIR`),
// so the page and the tracker share one origin and the game reports to the tracker that served
// it. Only regular files inside DIR are served, by a path made of plain names (no "..", no ".",
// no empty or hidden names, no backslashes or control characters), with the MIME type of their
// extension (application/wasm for the module, which browsers require to compile it while it
// downloads). "/play" redirects to "/play/", which serves index.html.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace Tracker {

// What a GET under "/play/" resolves to: a file to send, or the status and text of a refusal.
struct PlayFile {
    std::filesystem::path File;  // empty when refused
    int Status = 200;
    std::string Problem;
};

class TrackerPages {
public:
    // `folder`: the web build's output (build-web/play); empty: "/play/" answers how to serve it.
    explicit TrackerPages(std::filesystem::path folder);

    // Adds the "/play" routes; call before the tracker's own catch-all routes.
    void Install(httplib::Server& server) const;

    // `path`: the request's decoded path, starting with "/play/".
    [[nodiscard]] PlayFile Resolve(std::string_view path) const;

    [[nodiscard]] static std::string_view MimeType(const std::filesystem::path& file);

private:
    std::filesystem::path _folder;  // canonical, or empty
};

}  // namespace Tracker
