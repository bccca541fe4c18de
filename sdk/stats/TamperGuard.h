#pragma once
// Anti-tamper layer of the stats store for integer and boolean stats.
//
// Layout in the preference store, per guarded stat key K:
//   K         the plain value: Int64 entry for integers, Int entry 1/0 for booleans
//   K#check   String entry, 16 lowercase hex digits: SipHash-2-4 over (K, kind, value)
// The hash key is the install secret, 128 random bits created on the first store and kept
// as 32 hex digits under InstallSecretKey, mixed with a constant compiled into the game.
// A value edited outside the game (or copied from another key or another install) no longer
// matches its check, and neither does one a damaged disk changed by a single bit: the load
// cannot tell the two apart, logs an error naming the key that says so, and reads as none,
// so the caller takes its default. A store salvaged after damage keeps secret and checks
// beside the values, so whatever was carried over intact still passes. Stats never use '#',
// so keys holding it are refused and the reserved names cannot collide with a stat.
//
// This deters editing the save file; anyone who reads the game binary can still forge
// checks. Value and check are written by the same Save() transaction, so a crash never
// separates them.

#include "engine/prefs/Preferences.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Plugins::SolStats::TamperGuard {

inline constexpr std::string_view InstallSecretKey = "#TamperGuard.InstallSecret";
inline constexpr std::string_view CheckSuffix = "#check";

// Companion key holding the check of `key`.
[[nodiscard]] std::string CheckKeyFor(std::string_view key);

// Store into the in-memory table of `prefs`; the next prefs.Save() persists value and check.
void StoreInt(Engine::Preferences& prefs, const std::string& key, int64_t value);
void StoreBool(Engine::Preferences& prefs, const std::string& key, bool value);

// The stored value, or none when the key is absent (silently) or fails its check (logged).
[[nodiscard]] std::optional<int64_t> LoadInt(const Engine::Preferences& prefs, const std::string& key);
[[nodiscard]] std::optional<bool> LoadBool(const Engine::Preferences& prefs, const std::string& key);

// True when an entry is stored under `key`, valid or not.
[[nodiscard]] bool Has(const Engine::Preferences& prefs, const std::string& key);
// Removes the value and its check.
void Delete(Engine::Preferences& prefs, const std::string& key);

// SipHash-2-4 with a 128-bit key (bytes k0..k15), 64-bit result.
[[nodiscard]] uint64_t SipHash24(const std::array<uint8_t, 16>& key, const void* data, size_t size) noexcept;

}  // namespace Plugins::SolStats::TamperGuard
