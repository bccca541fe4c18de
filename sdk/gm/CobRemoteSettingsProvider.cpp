/*
 * Announces the result of a settings load to listeners and converts single JSON values into the
 * C++ type a reader asks for. SetRemoteSettingsReceived works in two stages: it raises
 * RemoteSettingsReceived at once, and in a later scheduled step marks the provider initialized and
 * raises Initialized, which DoAfterInitialized waits for. The ConvertElement overloads answer
 * false for a type they cannot read, and an integer out of range is refused, not clamped.
 */
#include "sdk/gm/CobRemoteSettingsProvider.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "sdk/gm/JsonText.h"
#include "sdk/gm/RemoteSettingsText.h"
#include "sdk/routines/CoroutineController.h"
#include "sdk/utils/DoAfterReady.h"

namespace CobaltGM {

CobRemoteSettingsProvider::CobRemoteSettingsProvider()
    : _log("CobRemoteSettingsProvider", CobaltLog::DebugLevels::Info) {}

// The caller gets no handle to cancel with, so whatever the action captures must still be valid
// when it runs.
void CobRemoteSettingsProvider::DoAfterInitialized(std::function<void()> action) {
    CobaltUtils::DoAfterReady(Initialized, _isInitialized, std::move(action)).Release();
}

// The result is stored before the event, so handlers already see it. A failed load passes through
// the same two stages with false, so waiting actions run either way and must not assume that
// settings exist.
void CobRemoteSettingsProvider::SetRemoteSettingsReceived(bool isSuccess) {
    _isRemoteSettingsReceived = isSuccess;
    RemoteSettingsReceived.Raise(isSuccess);
    // The provider may be gone (the SDK started afresh) before the step comes.
    std::weak_ptr<CobRemoteSettingsProvider> self = weak_from_this();
    // The provider must already be owned by a shared_ptr at this point: otherwise weak_from_this
    // is empty, the lock fails and Initialized is not raised.
    CobaltCoroutine::CoroutineController::DoAfterFixedStep(
        [self, isSuccess] {
            const std::shared_ptr<CobRemoteSettingsProvider> provider = self.lock();
            if (!provider) return;
            // Set before the event, so a handler that calls DoAfterInitialized finds the provider
            // ready.
            provider->_isInitialized = true;
            provider->Initialized.Raise(isSuccess);
        },
        std::string(InitializationKey), false);
}

namespace Detail {

using CobaltUtils::JsonType;
using CobaltUtils::JsonValue;

namespace {
template <class Integer>
bool ConvertInteger(const JsonValue& value, Integer& out) {
    switch (value.Type()) {
        case JsonType::Bool:
            out = value.AsBool() ? 1 : 0;
            return true;
        case JsonType::Int: {
            const int64_t number = value.AsInt();
            // Compared before the cast, so 3000000000 asked for as int32_t is refused instead of
            // wrapping.
            if (number < std::numeric_limits<Integer>::min() || number > std::numeric_limits<Integer>::max())
                return false;
            out = static_cast<Integer>(number);
            return true;
        }
        case JsonType::Double: {
            // 2.5 becomes 2 and 3.5 becomes 4. As int32_t, 2147483647.4 still fits, while
            // 2147483647.5 rounds to 2147483648 and is refused. NaN fails the comparisons, and the
            // negated test turns that into a refusal.
            const double rounded = std::nearbyint(value.AsDouble());  // the default mode: halves to even
            // Both bounds are exact doubles: min is a power of two, max + 1 as well.
            if (!(rounded >= static_cast<double>(std::numeric_limits<Integer>::min()) &&
                  rounded < -static_cast<double>(std::numeric_limits<Integer>::min())))
                return false;
            out = static_cast<Integer>(rounded);
            return true;
        }
        case JsonType::String: {
            int64_t parsed = 0;
            // Parsed as 64 bits whatever the target is, so the range check below sees the real
            // number.
            if (!ParseInteger(value.AsString(), parsed)) return false;
            if (parsed < std::numeric_limits<Integer>::min() || parsed > std::numeric_limits<Integer>::max())
                return false;
            out = static_cast<Integer>(parsed);
            return true;
        }
        default:
            return false;
    }
}

template <class Real>
bool ConvertReal(const JsonValue& value, Real& out) {
    switch (value.Type()) {
        case JsonType::Bool:
            out = value.AsBool() ? Real{1} : Real{0};
            return true;
        case JsonType::Int:
        case JsonType::Double:
            // Precision may be lost without a refusal: the integer 16777217 read as float gives
            // 16777216.
            out = static_cast<Real>(value.AsNumber());
            return true;
        case JsonType::String: {
            double parsed = 0;
            if (!ParseReal(value.AsString(), parsed)) return false;
            out = static_cast<Real>(parsed);
            return true;
        }
        default:
            return false;
    }
}
}  // namespace

bool ConvertElement(const JsonValue& value, int32_t& out) { return ConvertInteger(value, out); }
bool ConvertElement(const JsonValue& value, int64_t& out) { return ConvertInteger(value, out); }
bool ConvertElement(const JsonValue& value, float& out) { return ConvertReal(value, out); }
bool ConvertElement(const JsonValue& value, double& out) { return ConvertReal(value, out); }

bool ConvertElement(const JsonValue& value, bool& out) {
    switch (value.Type()) {
        case JsonType::Bool:
            out = value.AsBool();
            return true;
        case JsonType::Int:
        case JsonType::Double:
            // Not rounded first: 0.4 is true here, though ConvertInteger would make it 0.
            out = value.AsNumber() != 0.0;
            return true;
        case JsonType::String:
            return ParseBool(value.AsString(), out);
        default:
            return false;
    }
}

bool ConvertElement(const JsonValue& value, std::string& out) {
    switch (value.Type()) {
        case JsonType::Bool:
        case JsonType::Int:
        case JsonType::Double:
        case JsonType::String:
            out = TextOf(value);
            return true;
        default:
            return false;
    }
}

}  // namespace Detail

}  // namespace CobaltGM
