// The request handle's functions, the same on every platform: each backend includes this after
// it has defined its Detail::HttpTransfer (the phase, the response and the owning client are
// what every backend's transfer holds) and its client's Cancel.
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
