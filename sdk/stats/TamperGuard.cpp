/*
 * Guards stat values by storing a keyed hash beside each one and recomputing it on every read. The
 * typed entry points funnel into one Store and one Load, told apart by a kind tag that also picks
 * the preference type. Store first obtains the install secret, creating it if needed, while Load
 * takes const preferences and can only read it: without a usable secret, a present value fails its
 * check. No state is kept here between calls; it all lives in the preferences passed in, so the
 * secret is parsed anew each time.
 */
#include "sdk/stats/TamperGuard.h"

#include "engine/core/Log.h"

#include <chrono>
#include <cstring>
#include <random>

#include <fmt/format.h>

namespace Plugins::SolStats::TamperGuard {
namespace {

using Key128 = std::array<uint8_t, 16>;

// Mixed into the stored secret, so the save file alone is not enough to forge a check.
constexpr Key128 BuildPepper = {0x5e, 0x91, 0x2c, 0xd7, 0x08, 0xa3, 0x6f, 0x14,
                                0xb2, 0x4d, 0xe9, 0x70, 0x1b, 0xc6, 0x83, 0x3a};

// Tags the value's meaning, so an integer's check never validates a boolean and vice versa.
enum class StatKind : uint8_t { Int = 'I', Bool = 'B' };

constexpr char HexDigits[] = "0123456789abcdef";

// b must stay within 1 to 63, since a shift by 64 is undefined. The callers pass 13 to 32.
uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// Built byte by byte from the top, so the result does not depend on the host's byte order and p
// needs no alignment: 01 02 and six zero bytes give 0x0201.
uint64_t ReadLe64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// One add-rotate-xor round over the four state words. SipHash fixes the order of the steps and the
// rotation counts; changing either would make the checks already stored fail.
void SipRound(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
    v0 += v1;
    v1 = Rotl(v1, 13);
    v1 ^= v0;
    v0 = Rotl(v0, 32);
    v2 += v3;
    v3 = Rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = Rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = Rotl(v1, 17);
    v1 ^= v2;
    v2 = Rotl(v2, 32);
}

// High nibble first, so 0xa7 becomes "a7". ParseSecret relies on this order and on the lowercase
// digits.
std::string ToHex(const uint8_t* bytes, size_t size) {
    std::string text(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        text[2 * i] = HexDigits[bytes[i] >> 4];
        text[2 * i + 1] = HexDigits[bytes[i] & 0x0f];
    }
    return text;
}

// Accepts just what ToHex writes for 16 bytes. Uppercase digits or another length give none.
std::optional<Key128> ParseSecret(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    Key128 secret{};
    for (size_t i = 0; i < 32; ++i) {
        const char c = text[i];
        int nibble;
        if (c >= '0' && c <= '9')
            nibble = c - '0';
        else if (c >= 'a' && c <= 'f')
            nibble = c - 'a' + 10;
        else
            return std::nullopt;
        // Two digits shift into each byte: for "a7" the byte is first 0x0a, then 0x0a << 4 | 7 =
        // 0xa7.
        secret[i / 2] = static_cast<uint8_t>(secret[i / 2] << 4 | nibble);
    }
    return secret;
}

// The kind is tested before the read, so an entry of another type counts as no secret, just like
// malformed text.
std::optional<Key128> ReadSecret(const Engine::Preferences& prefs) {
    if (prefs.KindOf(InstallSecretKey) != Engine::PreferenceKind::String) return std::nullopt;
    return ParseSecret(prefs.GetString(InstallSecretKey));
}

Key128 NewSecret() {
    Key128 secret{};
    try {
        std::random_device device;
        // Four 32-bit words fill the 16 bytes. If device() throws partway, the handler overwrites
        // all 16, so no half-filled secret comes out.
        for (size_t i = 0; i < secret.size(); i += 4) {
            const uint32_t word = device();
            std::memcpy(&secret[i], &word, 4);
        }
    } catch (...) {
        // No entropy device: the clock still differs per install, which is all the binding needs.
        const auto now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        const auto tick = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        const uint64_t words[2] = {SipHash24(BuildPepper, &now, sizeof now),
                                   SipHash24(BuildPepper, &tick, sizeof tick)};
        std::memcpy(secret.data(), words, sizeof words);
    }
    return secret;
}

// Replacing a secret invalidates the checks made with the old one, hence the warning. A key that
// is simply missing is the normal first store and stays silent.
Key128 SecretForStore(Engine::Preferences& prefs) {
    if (std::optional<Key128> secret = ReadSecret(prefs)) return *secret;
    if (prefs.HasKey(InstallSecretKey))
        Engine::Log::Warning(
            "The install secret of the stats store was malformed and was replaced; stats stored before fail "
            "their integrity check and read their defaults.");
    const Key128 secret = NewSecret();
    prefs.SetString(InstallSecretKey, ToHex(secret.data(), secret.size()));
    return secret;
}

// Unambiguous message: kind tag, key length (8 bytes LE), key bytes, value (8 bytes LE).
std::string Check(const Key128& secret, std::string_view key, StatKind kind, int64_t value) {
    std::string message;
    message.reserve(1 + 8 + key.size() + 8);
    message.push_back(static_cast<char>(kind));
    auto appendLe64 = [&message](uint64_t v) {
        for (int i = 0; i < 8; ++i) message.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    appendLe64(key.size());
    message.append(key);
    // A negative value goes in as its two's complement bits: -1 becomes eight 0xff bytes.
    appendLe64(static_cast<uint64_t>(value));

    Key128 hashKey{};
    for (size_t i = 0; i < hashKey.size(); ++i) hashKey[i] = secret[i] ^ BuildPepper[i];
    const uint64_t tag = SipHash24(hashKey, message.data(), message.size());
    uint8_t bytes[8];
    // Most significant byte first, so the text reads like the number: the tag 0x0123456789abcdef
    // is stored as "0123456789abcdef".
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(tag >> (56 - 8 * i));
    return ToHex(bytes, sizeof bytes);
}

// A true result has already been logged, so callers just return.
bool IsReservedKey(const std::string& key) {
    if (key.find('#') == std::string::npos) return false;
    Engine::Log::Error(fmt::format(
        "The stat key {} contains '#', which the stats store reserves for integrity data; rename the stat.", key));
    return true;
}

void Store(Engine::Preferences& prefs, const std::string& key, StatKind kind, int64_t value) {
    if (IsReservedKey(key)) return;
    const Key128 secret = SecretForStore(prefs);
    if (kind == StatKind::Bool)
        prefs.SetInt(key, static_cast<int32_t>(value));
    else
        prefs.SetInt64(key, value);
    // The hash must cover the same number that Load will rebuild: a boolean comes back from its
    // Int entry as 0 or 1, which is what StoreBool passes in.
    prefs.SetString(CheckKeyFor(key), Check(secret, key, kind, value));
}

std::optional<int64_t> Load(const Engine::Preferences& prefs, const std::string& key, StatKind kind) {
    const std::optional<Engine::PreferenceKind> stored = prefs.KindOf(key);
    // An absent key leaves before the reserved-name test, so it logs nothing.
    if (!stored || IsReservedKey(key)) return std::nullopt;

    const std::optional<Key128> secret = ReadSecret(prefs);
    const std::string checkKey = CheckKeyFor(key);
    std::optional<int64_t> value;
    if (kind == StatKind::Bool && stored == Engine::PreferenceKind::Int) {
        const int32_t flag = prefs.GetInt(key);
        // StoreBool writes no other integers. Leaving value empty sends them to the failure below.
        if (flag == 0 || flag == 1) value = flag;
    } else if (kind == StatKind::Int && stored == Engine::PreferenceKind::Int64) {
        value = prefs.GetInt64(key);
    }
    // A wrong entry type, a missing secret and a missing check all end in the same error as a
    // mismatch.
    if (value && secret && prefs.KindOf(checkKey) == Engine::PreferenceKind::String &&
        prefs.GetString(checkKey) == Check(*secret, key, kind, *value))
        return value;

    Engine::Log::Error(fmt::format(
        "Stored value of key {} failed its integrity check: the save file was damaged, or edited outside the game. "
        "Reading the default.",
        key));
    return std::nullopt;
}

}  // namespace

std::string CheckKeyFor(std::string_view key) {
    std::string checkKey(key);
    checkKey.append(CheckSuffix);
    return checkKey;
}

void StoreInt(Engine::Preferences& prefs, const std::string& key, int64_t value) {
    Store(prefs, key, StatKind::Int, value);
}

void StoreBool(Engine::Preferences& prefs, const std::string& key, bool value) {
    Store(prefs, key, StatKind::Bool, value ? 1 : 0);
}

std::optional<int64_t> LoadInt(const Engine::Preferences& prefs, const std::string& key) {
    return Load(prefs, key, StatKind::Int);
}

std::optional<bool> LoadBool(const Engine::Preferences& prefs, const std::string& key) {
    const std::optional<int64_t> value = Load(prefs, key, StatKind::Bool);
    return value ? std::optional<bool>(*value == 1) : std::nullopt;
}

bool Has(const Engine::Preferences& prefs, const std::string& key) { return prefs.HasKey(key); }

void Delete(Engine::Preferences& prefs, const std::string& key) {
    prefs.DeleteKey(key);
    prefs.DeleteKey(CheckKeyFor(key));
}

uint64_t SipHash24(const std::array<uint8_t, 16>& key, const void* data, size_t size) noexcept {
    const uint64_t k0 = ReadLe64(key.data());
    const uint64_t k1 = ReadLe64(key.data() + 8);
    uint64_t v0 = k0 ^ 0x736f6d6570736575ULL;
    uint64_t v1 = k1 ^ 0x646f72616e646f6dULL;
    uint64_t v2 = k0 ^ 0x6c7967656e657261ULL;
    uint64_t v3 = k1 ^ 0x7465646279746573ULL;

    const auto* in = static_cast<const uint8_t*>(data);
    // Full 8-byte blocks go first: a 13-byte input has whole = 8 and leaves 5 bytes for the last
    // word. With size 0 no byte of data is read.
    const size_t whole = size - size % 8;
    for (size_t i = 0; i < whole; i += 8) {
        const uint64_t m = ReadLe64(in + i);
        v3 ^= m;
        SipRound(v0, v1, v2, v3);
        SipRound(v0, v1, v2, v3);
        v0 ^= m;
    }
    // This word is hashed even when there is no tail. Its top byte is the size modulo 256 and the
    // lower seven hold the tail, so 13 bytes give 0x0d above five data bytes, and a short input
    // differs from the same input padded with zeros.
    uint64_t last = static_cast<uint64_t>(size & 0xff) << 56;
    for (size_t i = 0; i < size % 8; ++i) last |= static_cast<uint64_t>(in[whole + i]) << (8 * i);
    v3 ^= last;
    SipRound(v0, v1, v2, v3);
    SipRound(v0, v1, v2, v3);
    v0 ^= last;

    v2 ^= 0xff;
    // Two rounds per word and four at the end are the 2 and 4 in the name.
    for (int i = 0; i < 4; ++i) SipRound(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace Plugins::SolStats::TamperGuard
