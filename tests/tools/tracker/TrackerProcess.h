#pragma once
// Test fixtures around the local tracker (tools/tracker): a throw-away certificate authority
// made with the openssl command, the tracker started as a child process on a free loopback
// port, and what it stored read back from its database. Header only; tests of the HTTP client,
// of the tracker itself and of the SDK share it.
//
//   TestHelpers::TestAuthority authority;            // CA, localhost and other-host certificates
//   TestHelpers::TrackerProcess tracker({.Tls = &authority.Localhost()});
//   ASSERT_TRUE(tracker.Started()) << tracker.StartError();
//   Engine::HttpClient client({.CaBundleFile = authority.CaFile()});
//   auto request = client.Post(tracker.Url("initialize"), form, {.TimeoutSeconds = 5});
//   TestHelpers::Await(client, request);
//   tracker.Requests();                              // every request, fields in order

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "engine/net/HttpClient.h"
#include "tests/helpers/ChildProcess.h"

namespace TestHelpers {

// Polls `client` until `request` is done or `timeoutSeconds` pass; true when done.
inline bool Await(Engine::HttpClient& client, const Engine::HttpRequest& request, double timeoutSeconds = 20.0) {
    // The steady clock keeps the deadline unaffected by changes to the system time, and the double
    // duration allows fractions of a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
        client.WaitForActivity(20);
        client.Poll();
    }
    // Asked again instead of inferred from why the loop ended: a request that finishes in the last
    // pass, just after the deadline, still counts as done.
    return request.IsDone();
}

// Creates a folder such as /tmp/parry-ca-XXXXXX, with the six X replaced by a unique suffix, and
// returns an empty path on failure. mkdtemp writes the name into the buffer it is given, which is
// why the pattern is a mutable string. The caller has to remove the folder.
inline std::filesystem::path MakeTempFolder(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

// The openssl command, found on PATH; empty when there is none.
inline std::filesystem::path FindOpenssl() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / "openssl";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

struct CertificateFiles {
    std::filesystem::path Certificate;
    std::filesystem::path Key;
};

// A certificate authority of its own, in a temp folder removed at the end: a server
// certificate for localhost, 127.0.0.1 and ::1, and one for another host
// (tracker.example.org), both signed by it. EC keys keep the making fast.
class TestAuthority {
public:
    TestAuthority() {
        _folder = MakeTempFolder("parry-ca");
        const std::filesystem::path openssl = FindOpenssl();
        // Leaves both certificate path pairs empty, so Ok() has to be checked before they are
        // used.
        if (_folder.empty() || openssl.empty()) {
            _error = "cannot make a test authority: no temp folder or no openssl command (run scripts/install-deps.sh)";
            return;
        }
        const std::string ec = "ec_paramgen_curve:prime256v1";
        // The self-signed root. It has to come before the Issue calls, which sign with ca.pem and
        // ca.key. -nodes leaves the key unencrypted, so openssl does not ask for a passphrase.
        Run({openssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-days", "2", "-subj",
             "/CN=Parry Test CA", "-keyout", Path("ca.key"), "-out", Path("ca.pem")});
        Issue(openssl, "localhost", "DNS:localhost,IP:127.0.0.1,IP:::1", _localhost);
        Issue(openssl, "other", "DNS:tracker.example.org", _otherHost);
    }
    ~TestAuthority() {
        // The error_code overload reports a failed removal without throwing, which would end the
        // program from a destructor.
        std::error_code ec;
        if (!_folder.empty()) std::filesystem::remove_all(_folder, ec);
    }
    // A copy would share the folder, and the first of the two to be destroyed would delete it
    // under the other.
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    [[nodiscard]] bool Ok() const { return _error.empty(); }
    [[nodiscard]] const std::string& Error() const { return _error; }
    [[nodiscard]] std::filesystem::path CaFile() const { return _folder / "ca.pem"; }
    [[nodiscard]] const CertificateFiles& Localhost() const { return _localhost; }
    [[nodiscard]] const CertificateFiles& OtherHost() const { return _otherHost; }
    [[nodiscard]] const std::filesystem::path& Folder() const { return _folder; }

    // Another localhost certificate signed by this authority, valid only from `notBefore` to
    // `notAfter` (either may lie in the past or the future): an expired or not-yet-valid one.
    // Empty paths, with Error() set, when openssl fails.
    CertificateFiles IssueLocalhostValidBetween(const std::string& name,
                                                std::chrono::system_clock::time_point notBefore,
                                                std::chrono::system_clock::time_point notAfter) {
        const std::filesystem::path openssl = FindOpenssl();
        if (!_error.empty() || openssl.empty()) return {};
        // `openssl ca` is the command that takes both dates; it wants a configuration and a database.
        const std::filesystem::path config = _folder / (name + ".cnf");
        std::ofstream(config) << "[ca]\ndefault_ca = test\n"
                              << "[test]\ndatabase = " << Path("index.txt") << "\nnew_certs_dir = " << _folder.string()
                              << "\nserial = " << Path("serial") << "\ndefault_md = sha256\npolicy = any\n"
                              << "unique_subject = no\n"
                              << "[any]\ncommonName = supplied\n"
                              << "[server]\nsubjectAltName = DNS:localhost,IP:127.0.0.1,IP:::1\n"
                              << "basicConstraints = critical,CA:FALSE\nextendedKeyUsage = serverAuth\n";
        if (!std::filesystem::exists(_folder / "serial")) {
            std::ofstream index(_folder / "index.txt");  // an empty index
            std::ofstream(_folder / "serial") << "1000\n";
        }
        CertificateFiles files = {_folder / (name + ".pem"), _folder / (name + ".key")};
        const std::string request = Path((name + ".csr").c_str());
        Run({openssl, "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
             "/CN=localhost", "-keyout", files.Key.string(), "-out", request});
        Run({openssl,       "ca",
             "-batch",      "-notext",
             "-config",     config.string(),
             "-cert",       Path("ca.pem"),
             "-keyfile",    Path("ca.key"),
             "-extensions", "server",
             "-startdate",  Asn1Time(notBefore),
             "-enddate",    Asn1Time(notAfter),
             "-in",         request,
             "-out",        files.Certificate.string()});
        return _error.empty() ? files : CertificateFiles{};
    }

private:
    std::string Path(const char* name) const { return (_folder / name).string(); }
    // YYYYMMDDHHMMSSZ, UTC.
    static std::string Asn1Time(std::chrono::system_clock::time_point time) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
        std::tm parts{};
        gmtime_r(&seconds, &parts);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%d%H%M%SZ", &parts);
        return text;
    }
    void Issue(const std::filesystem::path& openssl, const std::string& name, const std::string& altNames,
               CertificateFiles& files) {
        files = {_folder / (name + ".pem"), _folder / (name + ".key")};
        const std::string commonName = name == "localhost" ? "localhost" : "tracker.example.org";
        Run({openssl,
             "req",
             "-x509",
             "-newkey",
             "ec",
             "-pkeyopt",
             "ec_paramgen_curve:prime256v1",
             "-nodes",
             "-days",
             "2",
             "-subj",
             "/CN=" + commonName,
             "-CA",
             Path("ca.pem"),
             "-CAkey",
             Path("ca.key"),
             "-addext",
             "subjectAltName=" + altNames,
             "-addext",
             "basicConstraints=critical,CA:FALSE",
             "-addext",
             "extendedKeyUsage=serverAuth",
             "-keyout",
             files.Key.string(),
             "-out",
             files.Certificate.string()});
    }
    void Run(const std::vector<std::string>& argv) {
        if (!_error.empty()) return;
        Child child(argv);
        const int code = child.Wait();
        if (code != 0) _error = "openssl " + argv[1] + " failed (exit " + std::to_string(code) + "): " + child.Err();
    }

    std::filesystem::path _folder;
    CertificateFiles _localhost, _otherHost;
    std::string _error;
};

struct StoredRequest {
    int64_t Id = 0;
    std::string Time;
    std::string Path;
    std::string ContentType;
    std::string TransferEncoding;
    std::string Expect;
    std::string Body;
    // Empty when the column is NULL, which keeps "no status stored" apart from a status of 0.
    std::optional<int> Status;
    std::string Fault;
    std::vector<std::pair<std::string, std::string>> Fields;

    // Returns the first match when a name is repeated. An absent field gives nullopt, while one
    // sent without content gives an empty string.
    [[nodiscard]] std::optional<std::string> Field(const std::string& name) const {
        for (const auto& [key, value] : Fields)
            if (key == name) return value;
        return std::nullopt;
    }
};

struct TrackerOptions {
    // Not owned, and read only while TrackerProcess is being constructed.
    const CertificateFiles* Tls = nullptr;  // https with these; plain http without
    std::vector<std::string> Arguments = {};  // more command-line settings ("--delay-ms", "500")
};

// parry_tracker on a free loopback port with a database in a temp folder; killed at the end.
class TrackerProcess {
public:
    explicit TrackerProcess(const TrackerOptions& options = {}) {
        _folder = MakeTempFolder("parry-tracker");
        // Port 0 lets the system pick a free port, so several trackers can run side by side. The
        // port chosen is known only from the line the child prints.
        std::vector<std::string> argv = {std::string(PARRY_TEST_HELPERS_DIR) + "/parry_tracker",
                                         "--port",
                                         "0",
                                         "--db",
                                         (_folder / "tracker.db").string(),
                                         "--quiet"};
        if (options.Tls) {
            argv.insert(argv.end(), {"--cert", options.Tls->Certificate.string(), "--key", options.Tls->Key.string()});
        }
        argv.insert(argv.end(), options.Arguments.begin(), options.Arguments.end());
        _child = std::make_unique<Child>(argv);
        // This line also serves as the ready signal: the constructor does not finish successfully
        // until the tracker says it is listening.
        const std::string line = _child->ReadLine(15000);
        const std::string prefix = "listening on ";
        if (line.rfind(prefix, 0) != 0) {
            _error = "the tracker did not start: \"" + line + "\"; " + _child->Err();
            return;
        }
        _base = line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
        // Created only on success, so Admin() may be called only when Started() is true.
        _client = std::make_unique<Engine::HttpClient>();
    }
    ~TrackerProcess() {
        _child.reset();  // killed first: it holds the database
        std::error_code ec;
        if (!_folder.empty()) std::filesystem::remove_all(_folder, ec);
    }
    TrackerProcess(const TrackerProcess&) = delete;
    TrackerProcess& operator=(const TrackerProcess&) = delete;

    [[nodiscard]] bool Started() const { return !_base.empty(); }
    [[nodiscard]] const std::string& StartError() const { return _error; }
    // "https://127.0.0.1:PORT/tracker"
    [[nodiscard]] const std::string& BaseUrl() const { return _base; }
    [[nodiscard]] std::string Url(const std::string& endpoint) const { return _base + "/" + endpoint; }
    [[nodiscard]] std::string Origin() const { return _base.substr(0, _base.size() - std::string("/tracker").size()); }
    [[nodiscard]] std::filesystem::path Database() const { return _folder / "tracker.db"; }

    // POSTs an admin form ("/admin/fault", {{"fault", "drop"}}); true when the tracker took it.
    // `caFile` is needed for an https tracker.
    bool Admin(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields,
               const std::filesystem::path& caFile = {}) {
        // Set on each call, so a CA file given to an earlier call does not carry over.
        _client->SetCaBundleFile(caFile);
        Engine::HttpForm form;
        for (const auto& [name, value] : fields) form.AddField(name, value);
        Engine::HttpRequest request = _client->Post(Origin() + path, form, {.TimeoutSeconds = 10});
        return Await(*_client, request) && request.Response().StatusCode == 200;
    }

    // Every stored request, oldest first, with its fields in order.
    [[nodiscard]] std::vector<StoredRequest> Requests() const {
        std::vector<StoredRequest> requests;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(Database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, and it must still be
            // closed. The caller gets an empty list, the same as for a tracker that stored
            // nothing.
            sqlite3_close(db);
            return requests;
        }
        // The tracker may be writing to the same file, so wait up to five seconds for its lock
        // instead of failing at once.
        sqlite3_busy_timeout(db, 5000);
        // NULL becomes an empty string. The explicit byte count keeps zero bytes inside a body,
        // which a plain C string would cut short.
        const auto text = [](sqlite3_stmt* s, int column) {
            const auto* value = sqlite3_column_text(s, column);
            return value ? std::string(reinterpret_cast<const char*>(value), sqlite3_column_bytes(s, column))
                         : std::string();
        };
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT id, time, path, content_type, transfer_encoding, expect, body, status, fault "
                           "FROM requests ORDER BY id",
                           -1, &select, nullptr);
        while (select && sqlite3_step(select) == SQLITE_ROW) {
            StoredRequest request;
            request.Id = sqlite3_column_int64(select, 0);
            request.Time = text(select, 1);
            request.Path = text(select, 2);
            request.ContentType = text(select, 3);
            request.TransferEncoding = text(select, 4);
            request.Expect = text(select, 5);
            request.Body = text(select, 6);
            // sqlite3_column_int would turn NULL into 0, so the type is checked first.
            if (sqlite3_column_type(select, 7) != SQLITE_NULL) request.Status = sqlite3_column_int(select, 7);
            request.Fault = text(select, 8);
            requests.push_back(std::move(request));
        }
        sqlite3_finalize(select);
        sqlite3_stmt* fields = nullptr;
        sqlite3_prepare_v2(db, "SELECT name, value FROM fields WHERE request_id = ? ORDER BY position", -1, &fields,
                           nullptr);
        for (StoredRequest& request : requests) {
            // One statement serves every request. It must be reset before binding, since SQLite
            // refuses a new value on a statement that is still in use. Parameters count from 1,
            // columns from 0.
            sqlite3_reset(fields);
            sqlite3_bind_int64(fields, 1, request.Id);
            while (fields && sqlite3_step(fields) == SQLITE_ROW)
                request.Fields.emplace_back(text(fields, 0), text(fields, 1));
        }
        // Both statements have to be finalized before the close, or sqlite3_close reports busy and
        // leaves the connection open.
        sqlite3_finalize(fields);
        sqlite3_close(db);
        return requests;
    }

private:
    std::filesystem::path _folder;
    std::unique_ptr<Child> _child;
    std::unique_ptr<Engine::HttpClient> _client;
    std::string _base;
    std::string _error;
};

}  // namespace TestHelpers
