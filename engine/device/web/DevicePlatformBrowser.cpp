#include <emscripten/emscripten.h>

#include <cstdlib>
#include <memory>

#include "engine/device/DevicePlatform.h"

namespace Engine::DevicePlatform {

namespace {

// Each returns a string malloc'ed on the module's heap (UTF-8), or null; node, which runs the
// headless tests, has no navigator, and reads as unknown.
// clang-format off
// (Each copies its answer with _malloc: the module's helper for that is not in this emscripten's
// default runtime.)
EM_JS(char*, BrowserLanguage, (), {
    if (typeof navigator === "undefined" || !navigator.language) return 0;
    return (function(text) { var size = lengthBytesUTF8(text) + 1; var p = _malloc(size); stringToUTF8(text, p, size); return p; })(navigator.language);
});
EM_JS(int, BrowserOnline, (), {
    return typeof navigator === "undefined" || navigator.onLine !== false ? 1 : 0;
});
// "Linux; Android 10; K" from "Mozilla/5.0 (Linux; Android 10; K) ...", and the screen in CSS
// pixels. (Parentheses are spelt by code: the macro's preprocessing cannot take unpaired ones.)
EM_JS(char*, BrowserModel, (), {
    if (typeof navigator === "undefined") return 0;
    var agent = navigator.userAgent || "";
    var open = agent.indexOf(String.fromCharCode(40));
    var close = agent.indexOf(String.fromCharCode(41), open);
    var inside = open >= 0 && close > open ? agent.substring(open + 1, close) : "";
    var screenText = typeof screen !== "undefined" ? ", screen " + screen.width + "x" + screen.height + " at " +
        (typeof devicePixelRatio !== "undefined" ? devicePixelRatio : 1) + "x" : "";
    return (function(text) { var size = lengthBytesUTF8(text) + 1; var p = _malloc(size); stringToUTF8(text, p, size); return p; })("Browser (" + (inside || "unknown") + ")" + screenText);
});
EM_JS(char*, BrowserUserAgent, (), {
    if (typeof navigator === "undefined" || !navigator.userAgent) return 0;
    return (function(text) { var size = lengthBytesUTF8(text) + 1; var p = _malloc(size); stringToUTF8(text, p, size); return p; })(navigator.userAgent.substring(0, 200));
});
// clang-format on

std::string Taken(char* text) {
    const std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    return text ? std::string(text) : std::string();
}

}  // namespace

RuntimePlatform Kind() { return RuntimePlatform::WebGL; }

std::string LocaleName() { return Taken(BrowserLanguage()); }

bool NetworkUsable() { return BrowserOnline() != 0; }

std::string Model() {
    std::string model = Taken(BrowserModel());
    return model.empty() ? std::string("Browser") : model;
}

std::string OperatingSystem() {
    std::string agent = Taken(BrowserUserAgent());
    return agent.empty() ? std::string("WebAssembly") : agent;
}

}  // namespace Engine::DevicePlatform
