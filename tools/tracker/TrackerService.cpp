/*
 * Answers a game's tracker requests with JSON, passes each one to the store, and bends the answers
 * by faults set at run time. The tracker handler decodes the form body, takes at most one matching
 * fault, builds the regular answer, alters it and records the request; only then does it wait,
 * drop, truncate or send. POST requests under /admin/ change the faults and the config that the
 * tracker handler reads, so both work under one mutex. Delays and sending come after the lock is
 * released, so one slow answer does not hold up the others.
 */
#include "tools/tracker/TrackerService.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <netinet/in.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <thread>

namespace Tracker {

namespace {

using Json = nlohmann::ordered_json;

// One row of the endpoint table. The common fields are clientApiVersion, secretKey and gameId,
// which BuildAnswer checks first; the order of Fields decides which missing one is reported.
struct Endpoint {
    const char* Name;
    std::vector<const char*> Fields;  // needed after the common ones
};

// Built once on first use and constant afterwards, so the pointers FindEndpoint returns stay
// valid. An endpoint added here is answered with a bare ServerReturnCode 0 unless BuildAnswer gets
// a branch for it.
const std::vector<Endpoint>& Endpoints() {
    static const std::vector<Endpoint> endpoints = {
        {"initialize", {"deviceId"}},
        {"updatePlayerProgress", {"playerId", "progress"}},
        {"updateSession", {"playerId", "duration"}},
        {"updatePlayerPushAttributes", {"playerId", "pushToken"}},
        {"updatePlayerAbTestAttributes", {"playerId", "abTestId", "abTestGroup"}},
        {"updatePlayerAdvertiserId", {"playerId", "advertiserId"}},
        {"performance", {"deviceModel", "deviceOs", "qualitySetting", "initialFps", "finalFps"}},
    };
    return endpoints;
}

// Matches the whole name, case included: "initialize" is found, "/initialize" is not. Null becomes
// a 404 in BuildAnswer.
const Endpoint* FindEndpoint(const std::string& name) {
    for (const Endpoint& endpoint : Endpoints())
        if (name == endpoint.Name) return &endpoint;
    return nullptr;
}

// Of duplicate fields the first one counts. Null means absent, while a field sent with an empty
// value is found. The pointer leads into `fields` and must not outlive it.
const std::string* FieldValue(const FormFields& fields, std::string_view name) {
    for (const auto& [key, value] : fields)
        if (key == name) return &value;
    return nullptr;
}

// Succeeds only when the whole text is a number that fits T: "42" and "-7" pass, while "", "+7", "
// 7", "7x" and out-of-range numbers fail. With "7x" the value has already become 7 when false is
// returned, so callers must not rely on it after a failure.
template <class T>
bool ParseNumber(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Whole seconds go through the calendar and the remainder is printed as the fraction: 1500 ms
    // gives second 1 and 500, so "1970-01-01T00:00:01.500Z".
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// By the callers' convention, code 1 is a request refused by a known endpoint and goes out with
// HTTP 200, while -1 goes with an HTTP error status (unknown endpoint, wrong method, unreadable
// body, failed store).
std::string Envelope(int code, const std::string& error) {
    Json json;
    json["ServerReturnCode"] = code;
    json["error"] = error;
    return json.dump();
}

// Converts from network byte order so that the result can be compared with the request's ports.
// Other address families, such as Unix sockets, give -1, which is no valid port.
int PortOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// The connection's socket: the TLS session knows it; for plain http, the open socket whose
// ports are the request's.
int ConnectionSocket(const httplib::Request& request) {
    if (request.ssl) return SSL_get_fd(request.ssl);
    std::error_code ec;
    // Each entry here is named after an open descriptor's number, hence the parsing of the file
    // name.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        const std::string name = entry.path().filename().string();
        if (!ParseNumber(name, fd)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        // Plain files fail the first call and the listening socket, which has no peer, fails the
        // second, so only connected sockets reach the port comparison.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue;
        if (PortOf(local) == request.local_port && PortOf(peer) == request.remote_port) return fd;
    }
    return -1;
}

// "ServerReturnCode" of an envelope, when the body is one.
std::optional<int> ReturnCodeOf(const std::string& body) {
    // With exceptions turned off, a body that does not parse yields a discarded value, which is
    // not an object, so it ends in nullopt instead of a throw.
    const Json json = Json::parse(body, nullptr, false);
    if (!json.is_object() || !json.contains("ServerReturnCode") || !json["ServerReturnCode"].is_number_integer())
        return std::nullopt;
    return json["ServerReturnCode"].get<int>();
}

// 8 shifted left by 20 is 8,388,608, so a body with these blanks added is longer than 8 MiB.
constexpr size_t HugeBodyBlanks = size_t{8} << 20;
// Starts with markup instead of a JSON value, so a JSON parser refuses it at the first character.
constexpr const char* GarbageBody = "<html><body>Bad gateway</body></html>\n\xc3\x28 {{{";

}  // namespace

// Splits at "&" and at the first "=" before decoding, so an encoded "%26" or "%3D" stays inside
// its value. "a=1&b=x%26y+z&&c" gives a="1", b="x&y z" and c="": empty parts are skipped and a
// name without "=" gets an empty value. Order and duplicates are kept.
FormFields DecodeForm(std::string_view body) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const auto decode = [&](std::string_view text) {
        std::string out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '+') {
                out += ' ';
            } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
                // "%41" gives 4 * 16 + 1 = 65, the letter A.
                out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
                i += 2;
            } else {
                // Also takes a percent sign that lacks two hex digits, so "50%" and "%zz" come
                // through unchanged.
                out += text[i];
            }
        }
        return out;
    };
    FormFields fields;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view part = body.substr(start, end - start);
        if (!part.empty()) {
            const size_t equals = part.find('=');
            if (equals == std::string_view::npos)
                fields.emplace_back(decode(part), "");
            else
                fields.emplace_back(decode(part.substr(0, equals)), decode(part.substr(equals + 1)));
        }
        // After the last part `end` equals body.size(), so this steps past the size and ends the
        // loop.
        start = end + 1;
    }
    return fields;
}

// Lists the names ApplyFaultSetting has a branch for; a setting added there belongs here too.
// IsConfigSetting is tied to ApplyConfigSetting in the same way.
bool IsFaultSetting(std::string_view name) {
    return name == "fault_path" || name == "delay_ms" || name == "status" || name == "fault" || name == "return_code" ||
           name == "fault_count";
}

bool IsConfigSetting(std::string_view name) {
    return name == "game_settings" || name == "settings" || name == "quality_setting" || name == "ab_test" ||
           name == "server_time_ms" || name == "player_id" || name == "game_id" || name == "secret_key";
}

// Sets one member per call and leaves the rest, so a fault is built up from several settings.
// After false the fault may already hold the refused number (700000 is parsed into DelayMs before
// its range check), so the caller has to discard it.
bool ApplyFaultSetting(Fault& fault, std::string_view name, std::string_view value, std::string& error) {
    const std::string quoted = "\"" + std::string(value) + "\"";
    if (name == "fault_path") {
        // An empty path becomes "*", which TakeFault matches with every request.
        fault.Path = value.empty() ? "*" : std::string(value);
    } else if (name == "delay_ms") {
        if (!ParseNumber(value, fault.DelayMs) || fault.DelayMs < 0 || fault.DelayMs > 600000) {
            error = "delay_ms must be a whole number of milliseconds from 0 to 600000, not " + quoted;
            return false;
        }
    } else if (name == "status") {
        if (!ParseNumber(value, fault.Status) || fault.Status < 100 || fault.Status > 599) {
            error = "status must be an HTTP status code from 100 to 599, not " + quoted;
            return false;
        }
    } else if (name == "fault") {
        if (value == "none")
            fault.Body = BodyFault::None;
        else if (value == "garbage")
            fault.Body = BodyFault::Garbage;
        else if (value == "truncated")
            fault.Body = BodyFault::Truncated;
        else if (value == "drop")
            fault.Body = BodyFault::Drop;
        else if (value == "huge")
            fault.Body = BodyFault::Huge;
        else {
            error = "fault must be one of none, garbage, truncated, drop, huge, not " + quoted;
            return false;
        }
    } else if (name == "return_code") {
        // Parsed aside because ReturnCode is optional: unset keeps the answer's own code, while 0
        // is a code that can be injected like the others.
        int code = 0;
        if (!ParseNumber(value, code)) {
            error = "return_code must be an integer, not " + quoted;
            return false;
        }
        fault.ReturnCode = code;
    } else if (name == "fault_count") {
        if (!ParseNumber(value, fault.Remaining) || fault.Remaining < 0) {
            error = "fault_count must be a whole number (0: until cleared), not " + quoted;
            return false;
        }
    } else {
        error = "unknown fault setting \"" + std::string(name) + "\"";
        return false;
    }
    return true;
}

// Like ApplyFaultSetting, this can leave a half-parsed number behind on failure, so it should be
// given a copy of the live config. The texts of game_settings and settings are taken as they are,
// with no check of their content.
bool ApplyConfigSetting(TrackerConfig& config, std::string_view name, std::string_view value, std::string& error) {
    const std::string quoted = "\"" + std::string(value) + "\"";
    if (name == "game_settings") {
        config.GameSettings = std::string(value);
    } else if (name == "settings") {
        config.Settings = std::string(value);
    } else if (name == "quality_setting") {
        // With an empty value BuildAnswer leaves "qualitySetting" out of the answer altogether.
        config.QualitySetting = value.empty() ? std::nullopt : std::optional<std::string>(std::string(value));
    } else if (name == "ab_test") {
        if (value.empty()) {
            config.AbTest.reset();
            return true;
        }
        const size_t colon = value.find(':');
        int32_t id = 0, group = 0;
        // "7:2" gives id 7 and group 2. "7" has no colon, and "7:2:1" fails because "2:1" is not a
        // number; both leave the previous test in place.
        if (colon == std::string_view::npos || !ParseNumber(value.substr(0, colon), id) ||
            !ParseNumber(value.substr(colon + 1), group)) {
            error = "ab_test must be ID:GROUP (two integers), not " + quoted;
            return false;
        }
        config.AbTest = std::make_pair(id, group);
    } else if (name == "server_time_ms") {
        if (!ParseNumber(value, config.ServerTimeMs)) {
            error = "server_time_ms must be an integer (0: the clock), not " + quoted;
            return false;
        }
    } else if (name == "player_id") {
        int64_t id = 0;
        if (value.empty()) {
            config.PlayerId.reset();
        } else if (ParseNumber(value, id)) {
            config.PlayerId = id;
        } else {
            error = "player_id must be an integer (empty: one id per device), not " + quoted;
            return false;
        }
    } else if (name == "game_id") {
        // An empty game_id or secret_key turns off the comparison in BuildAnswer, but the request
        // must still carry the field.
        config.GameId = std::string(value);
    } else if (name == "secret_key") {
        config.SecretKey = std::string(value);
    } else {
        error = "unknown config setting \"" + std::string(name) + "\"";
        return false;
    }
    return true;
}

// Joins the effects that are set, such as "delay 500 ms, status 503". The path and the remaining
// count are left out, and a fault without effects reads "none". HandleTracker stores this text
// with the request and logs it.
std::string Describe(const Fault& fault) {
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (fault.DelayMs > 0) add("delay " + std::to_string(fault.DelayMs) + " ms");
    if (fault.Status != 0) add("status " + std::to_string(fault.Status));
    if (fault.ReturnCode) add("return code " + std::to_string(*fault.ReturnCode));
    if (fault.Body == BodyFault::Garbage) add("garbage body");
    if (fault.Body == BodyFault::Truncated) add("truncated body");
    if (fault.Body == BodyFault::Drop) add("drop");
    if (fault.Body == BodyFault::Huge) add("huge body");
    return text.empty() ? "none" : text;
}

TrackerService::TrackerService(TrackerStore& store, TrackerConfig config, std::vector<Fault> faults, bool quiet)
    : _store(store), _config(std::move(config)), _faults(std::move(faults)), _quiet(quiet) {}

// Routes are tried in the order they are added, so the admin route has to precede the catch-all
// POST, which would otherwise take its requests. For the same reason, other pages on this server
// must be installed before this call. The handlers keep `this`, so the service must outlive the
// server's use of them.
void TrackerService::Install(httplib::Server& server) {
    using Handler = void (TrackerService::*)(const httplib::Request&, const std::string&, httplib::Response&);
    // The body is read here: a request without Content-Length and Transfer-Encoding has none
    // (`curl -X POST URL` sends such a one), but the server library would wait for the connection
    // to close, then answer 400 after its read timeout without calling a handler.
    const auto withBody = [this](Handler handler) {
        return [this, handler](const httplib::Request& request, httplib::Response& response,
                               const httplib::ContentReader& reader) {
            std::string body;
            if (request.has_header("Content-Length") || request.has_header("Transfer-Encoding")) {
                // The body can arrive in several pieces, so each is appended; returning true asks
                // for the next one.
                const bool read = reader([&body](const char* data, size_t length) {
                    body.append(data, length);
                    return true;
                });
                if (!read) {
                    // The library sets 413 for a body over the size limit; anything else is a broken read.
                    if (response.status != 413) response.status = 400;
                    response.set_content(Envelope(-1, response.status == 413 ? "the body is over the size limit"
                                                                             : "the body could not be read"),
                                         "application/json");
                    return;
                }
            }
            (this->*handler)(request, body, response);
        };
    };
    server.Post("/admin/.*", withBody(&TrackerService::HandleAdmin));
    server.Post(".*", withBody(&TrackerService::HandleTracker));
    server.Put(".*", withBody(&TrackerService::HandleTracker));
    server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        HandleTracker(request, request.body, response);
    });
}

// Returns a copy made under the lock, so the caller can read it at leisure while admin requests
// replace the original.
TrackerConfig TrackerService::CurrentConfig() {
    std::lock_guard lock(_mutex);
    return _config;
}

std::vector<Fault> TrackerService::CurrentFaults() {
    std::lock_guard lock(_mutex);
    return _faults;
}

// The caller must hold _mutex, because this changes _faults. The earliest fault whose path matches
// wins, so a "*" fault added first hides a later one for a single endpoint until it runs out or is
// cleared.
std::optional<Fault> TrackerService::TakeFault(const std::string& endpoint) {
    for (auto it = _faults.begin(); it != _faults.end(); ++it) {
        if (it->Path != "*" && it->Path != endpoint) continue;
        Fault fault = *it;
        // A count of 2 drops to 1 on the first match and to 0 on the second, which removes the
        // fault. One that starts at 0 skips the countdown and stays until cleared. The copy above
        // is what survives the erase.
        if (it->Remaining > 0 && --it->Remaining == 0) _faults.erase(it);
        return fault;
    }
    return std::nullopt;
}

// Needs _mutex held, since it reads _config. The checks run from general to specific and the first
// failure decides the answer: endpoint, common fields, game id, key, then the endpoint's own
// fields. The lookups dereferenced further down rely on those presence checks having passed.
TrackerService::Answer TrackerService::BuildAnswer(const std::string& endpoint, const FormFields& fields) {
    const Endpoint* known = FindEndpoint(endpoint);
    if (!known) return {404, Envelope(-1, "unknown endpoint \"" + endpoint + "\"")};
    for (const char* name : {"clientApiVersion", "secretKey", "gameId"})
        if (!FieldValue(fields, name)) return {200, Envelope(1, std::string("missing field ") + name)};
    int64_t gameId = 0;
    if (!ParseNumber(*FieldValue(fields, "gameId"), gameId) || gameId == 0)
        return {200, Envelope(1, "gameId must be a non-zero integer")};
    // Compared as text: with "7" configured, a request sending "07" passes the number check above
    // and is still refused here.
    if (!_config.GameId.empty() && *FieldValue(fields, "gameId") != _config.GameId)
        return {200, Envelope(1, "unknown gameId")};
    if (!_config.SecretKey.empty() && *FieldValue(fields, "secretKey") != _config.SecretKey)
        return {200, Envelope(1, "wrong secretKey for this game")};
    for (const char* name : known->Fields)
        if (!FieldValue(fields, name)) return {200, Envelope(1, std::string("missing field ") + name)};
    // Checked wherever the field is sent, even for an endpoint that does not require it. Zero and
    // negative ids pass.
    if (const std::string* playerId = FieldValue(fields, "playerId")) {
        int64_t id = 0;
        if (!ParseNumber(*playerId, id)) return {200, Envelope(1, "playerId must be an integer")};
    }

    Json json;
    json["ServerReturnCode"] = 0;
    if (endpoint == "initialize") {
        std::string error;
        std::optional<int64_t> playerId = _config.PlayerId;
        // The store is asked only when no fixed id is configured. The deviceId lookup cannot be
        // null, because the endpoint table requires that field for "initialize".
        if (!playerId) playerId = _store.PlayerIdFor(*FieldValue(fields, "deviceId"), error);
        if (!playerId) return {500, Envelope(-1, "tracker database: " + error)};
        json["playerId"] = *playerId;
        if (_config.AbTest) {
            json["abTestId"] = _config.AbTest->first;
            json["abTestGroup"] = _config.AbTest->second;
        }
        json["gameSettings"] = _config.GameSettings;
        // A configured time of 0 stands for the current clock; other values are sent unchanged on
        // each request.
        json["serverTime"] = _config.ServerTimeMs != 0 ? _config.ServerTimeMs : NowMs();
        json["settings"] = _config.Settings;
        if (_config.QualitySetting) {
            int64_t level = 0;
            // A setting of "2" is sent as the JSON number 2, while "high" is sent as a string.
            if (ParseNumber(*_config.QualitySetting, level))
                json["qualitySetting"] = level;
            else
                json["qualitySetting"] = *_config.QualitySetting;
        }
    } else if (endpoint == "updatePlayerProgress") {
        // Text that does not parse becomes a discarded value, so bad JSON and JSON of another type
        // get the same refusal.
        const Json progress = Json::parse(*FieldValue(fields, "progress"), nullptr, false);
        if (!progress.is_array()) return {200, Envelope(1, "progress must be a JSON array")};
    }
    return {200, json.dump()};
}

void TrackerService::HandleTracker(const httplib::Request& request, const std::string& body,
                                   httplib::Response& response) {
    RecordedRequest record;
    record.Time = UtcNow();
    record.Method = request.method;
    // "/tracker/" has nine characters, so "/tracker/initialize" becomes "initialize". Other paths
    // keep their leading slash and therefore match no endpoint. Faults are matched against this
    // shortened name too.
    record.Path = request.path.rfind("/tracker/", 0) == 0 ? request.path.substr(9) : request.path;
    record.ContentType = request.get_header_value("Content-Type");
    record.TransferEncoding = request.get_header_value("Transfer-Encoding");
    record.Expect = request.get_header_value("Expect");
    record.Body = body;
    record.Fields = DecodeForm(body);

    std::optional<Fault> fault;
    Answer answer;
    std::string error;
    bool stored = false;
    {
        // One lock covers taking the fault, building the answer and storing the record, so an
        // admin change falls wholly before or after a request.
        std::lock_guard lock(_mutex);
        // Taken before the method is looked at, so a GET to a matching path uses up one of the
        // fault's counts as well.
        fault = TakeFault(record.Path);
        answer =
            request.method == "POST" ? BuildAnswer(record.Path, record.Fields) : Answer{405, Envelope(-1, "use POST")};
        if (fault) {
            // The order matters: the injected envelope comes first, garbage would replace it, and
            // the huge fault's blanks are added to whatever envelope is in place.
            if (fault->ReturnCode) answer.Body = Envelope(*fault->ReturnCode, "injected fault");
            if (fault->Status != 0) answer.Status = fault->Status;
            if (fault->Body == BodyFault::Garbage) answer.Body = GarbageBody;
            // Still the envelope, then blanks: valid JSON, but longer than a client should keep.
            if (fault->Body == BodyFault::Huge) answer.Body.append(HugeBodyBlanks, ' ');
            record.Fault = Describe(*fault);
        }
        // A dropped request keeps no status, which the log line below prints as "dropped".
        if (!fault || fault->Body != BodyFault::Drop) record.Status = answer.Status;
        // With any body fault the code stays unset in the record.
        if (!fault || fault->Body == BodyFault::None) record.ReturnCode = ReturnCodeOf(answer.Body);
        stored = _store.Record(record, error);
    }
    if (!stored) {
        std::cerr << "parry_tracker: could not store a request: " << error << std::endl;
        // Replaces the answer even when a fault has shaped it, but a delay, drop or truncation
        // still applies below.
        answer = {500, Envelope(-1, "tracker database: " + error)};
    }
    if (!_quiet) {
        std::cout << record.Time << ' ' << record.Method << ' ' << request.path << ' '
                  << (record.Status ? std::to_string(*record.Status) : std::string("dropped"))
                  << " fields=" << record.Fields.size() << (record.Fault.empty() ? "" : " fault: " + record.Fault)
                  << std::endl;
    }

    // Runs after the lock is released and the request is recorded, so a long delay blocks only
    // this request's thread.
    if (fault && fault->DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->DelayMs));
    if (fault && fault->Body == BodyFault::Drop) {
        // Closed before a byte of the answer: the client sees the connection end.
        if (const int socket = ConnectionSocket(request); socket >= 0) ::shutdown(socket, SHUT_RDWR);
        // When no socket was found to shut down, this status is what remains for the client.
        response.status = 500;
        return;
    }
    response.status = answer.Status;
    if (fault && fault->Body == BodyFault::Truncated) {
        // The full length is announced, half of the body is sent, then the connection is closed.
        const std::string full = answer.Body;
        // The library calls this provider after the handler has returned, so it owns a copy of the
        // body. For 31 bytes, 31 are announced and 15 are written; returning false then ends the
        // transfer.
        response.set_content_provider(full.size(), "application/json", [full](size_t, size_t, httplib::DataSink& sink) {
            sink.write(full.data(), full.size() / 2);
            return false;
        });
        return;
    }
    response.set_content(answer.Body, "application/json");
}

// Applies a request completely or not at all. Settings go into a fresh fault or a copy of the
// config, which reaches the shared state only if all of them were accepted; otherwise the answer
// is 400 with the reason.
void TrackerService::HandleAdmin(const httplib::Request& request, const std::string& body,
                                 httplib::Response& response) {
    const FormFields fields = DecodeForm(body);
    std::string error;
    bool ok = true;
    {
        std::lock_guard lock(_mutex);
        if (request.path == "/admin/fault") {
            Fault fault;
            // Once one setting fails, `ok &&` skips the rest, so `error` keeps the first problem.
            for (const auto& [name, value] : fields) ok = ok && ApplyFaultSetting(fault, name, value, error);
            // Added at the end, behind the faults already active, which TakeFault tries first.
            if (ok) _faults.push_back(fault);
        } else if (request.path == "/admin/clear-faults") {
            _faults.clear();
        } else if (request.path == "/admin/config") {
            // Starts from the current values, so settings the request does not name keep what they
            // had.
            TrackerConfig config = _config;
            for (const auto& [name, value] : fields) ok = ok && ApplyConfigSetting(config, name, value, error);
            if (ok) _config = config;
        } else {
            ok = false;
            error = "unknown admin path " + request.path + " (use /admin/fault, /admin/clear-faults, /admin/config)";
        }
    }
    Json json;
    json["ok"] = ok;
    if (!ok) json["error"] = error;
    response.status = ok ? 200 : 400;
    response.set_content(json.dump(), "application/json");
    if (!_quiet) std::cout << UtcNow() << " admin " << request.path << (ok ? " ok" : " refused: " + error) << std::endl;
}

}  // namespace Tracker
