// What both HTTP backends share: the request handle's functions, the default client and its
// certificate validator (each backend keeps the validator in its own Validator()), a new
// transfer's common fields, and the delivery of finished answers. Each backend includes this after it has defined its Detail::HttpTransfer (the phase,
// the response, the completion and the owning client are what every backend's transfer holds).
// Included only by engine/net's backends (native/HttpClientCurl.cpp, web/HttpClientFetch.cpp).

HttpRequest::~HttpRequest() { Release(); }

HttpRequest::HttpRequest(HttpRequest&& other) noexcept : _transfer(std::move(other._transfer)) {}

HttpRequest& HttpRequest::operator=(HttpRequest&& other) noexcept {
    if (this != &other) {
        Release();
        _transfer = std::move(other._transfer);
    }
    return *this;
}

bool HttpRequest::IsDone() const {
    using State = Detail::HttpTransfer::State;
    return !_transfer || _transfer->Phase == State::Done || _transfer->Phase == State::Cancelled;
}

const HttpResponse& HttpRequest::Response() const {
    static const HttpResponse none;
    return IsDone() && _transfer ? _transfer->Response : none;
}

void HttpRequest::Cancel() {
    if (_transfer && _transfer->Owner) _transfer->Owner->Cancel(*_transfer);
}

void HttpRequest::Detach() { _transfer.reset(); }

void HttpRequest::Release() {
    Cancel();
    _transfer.reset();
}

// Hands each finished transfer's answer to its completion, once, in the order they finished.
void HttpClient::DeliverFinished() {
    for (const std::shared_ptr<Transfer>& transfer : _transfers)
        if (transfer->Phase == Transfer::State::Finished) _ready.push_back(transfer);
    // Index loop: a callback may post (growing _transfers, not _ready) or cancel a later one.
    for (size_t i = 0; i < _ready.size(); ++i) {
        Transfer& transfer = *_ready[i];
        if (transfer.Phase != Transfer::State::Finished) continue;
        transfer.Phase = Transfer::State::Done;
        transfer.Owner = nullptr;
        Forget(transfer);
        HttpCompletion onComplete = std::move(transfer.OnComplete);
        transfer.OnComplete = nullptr;
        if (!onComplete) continue;
        try {
            onComplete(transfer.Response);
        } catch (const std::exception& e) {
            Log::Exception(std::string("An HTTP completion callback threw: ") + e.what());
        } catch (...) {
            Log::Exception("An HTTP completion callback threw an exception that is not a std::exception.");
        }
    }
    _ready.clear();
}

HttpClient& HttpClient::Default() {
    static HttpClient client;
    return client;
}

void HttpClient::SetServerCertificateValidator(ServerCertificateValidator validator) {
    Validator() = std::move(validator);
}

bool HttpClient::HasServerCertificateValidator() { return static_cast<bool>(Validator()); }

// A transfer of this client with what every backend fills the same way, kept in the list.
std::shared_ptr<Detail::HttpTransfer> HttpClient::AddTransfer(std::string_view url, const HttpForm& form,
                                                              HttpCompletion onComplete) {
    auto transfer = std::make_shared<Transfer>();
    transfer->Owner = this;
    transfer->Url = std::string(url);
    transfer->Body = form.Encode();
    transfer->OnComplete = std::move(onComplete);
    transfer->MaxResponseBytes = _settings.MaxResponseBytes;
    _transfers.push_back(transfer);
    return transfer;
}
