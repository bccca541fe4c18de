#pragma once
// The persistent stats store. The application hands it the whole table of stats with their
// defaults once (Initialize); each default is then replaced by the persisted value where one
// exists, or written where none does. From then on only changed stats are written: one frame
// after Initialize, every 15 s of real time, and whenever the owner asks (pause, quit).
// Integer, long, date and boolean values are stored behind the tamper guard, so a value edited
// outside the game is logged and read as its default.
//
// The adopted table belongs to the current runtime and goes with it: a new runtime starts without
// one, as a new process does. With no runtime alive the store behaves as before Initialize
// (HasStat false, Table none, reads and writes of stats fail with std::logic_error);
// LoadValueFromPreferences needs no table and works; Initialize needs a runtime
// (Engine::Runtime::Current stops the process with a message naming the fix).

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

#include "engine/core/Routine.h"
#include "sdk/stats/Stats.h"
#include "sdk/log/CobLog.h"
#include "sdk/utils/TypeName.h"

namespace Engine {
class Preferences;
}

namespace Plugins::SolStats {

using Solvane::Plugins::SolStats::Models::BaseStat;
using Solvane::Plugins::SolStats::Models::StatTable;

namespace Detail {
// Runs a read or write of a stat; a missing key or a wrong type is logged, then rethrown.
template <class F>
decltype(auto) Guarded(const CobaltLog::CobLog& log, const std::string& statKey, F&& access) {
    try {
        return access();
    } catch (...) {
        log.Error(statKey + " does NOT exist in DefaultPlayerStats.");
        throw;
    }
}

template <class T>
std::string StatTypeName() {
    using namespace Solvane::Plugins::SolStats::Models;
    if constexpr (std::is_same_v<T, bool>)
        return "Boolean";
    else if constexpr (std::is_same_v<T, std::string>)
        return "String";
    else if constexpr (std::is_same_v<T, DateTime>)
        return "DateTime";
    else
        return CobaltUtils::TypeName<T>();
}

template <class T>
T Bound(BaseStat& stat, bool max) {
    using namespace Solvane::Plugins::SolStats::Models;
    if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, int64_t>) {
        stat.ValidateType(typeid(T));
        auto& ranged = static_cast<typename StatFor<T>::Type&>(stat);
        return max ? ranged.Max : ranged.Min;
    } else {
        (void)stat;
        (void)max;
        throw CustomStatException(StatTypeName<T>());
    }
}
}  // namespace Detail

// Reads and writes of a stat table, shared by the persistent store and its in-memory twin.
// `Store` supplies Lookup(key) and Log(). A missing key or a wrong type is logged, then rethrown.
template <class Store>
class StatAccess {
public:
    // A copy of a scalar stat's value; the live list, dictionary or model of a structured one
    // (Get<ObservableList<int>>, Get<ObservableDict<K, V>>, Get<IObservableModel>).
    template <class T>
    [[nodiscard]] static decltype(auto) Get(const std::string& statKey) {
        return Detail::Guarded(Store::Log(), statKey,
                               [&]() -> decltype(auto) { return Store::Lookup(statKey).template Get<T>(); });
    }
    // Set<IObservableModel> takes the model as a shared pointer and keeps that object.
    template <class T>
    static bool Set(const std::string& statKey, const Solvane::Plugins::SolStats::Models::StatArgument<T>& value) {
        return Detail::Guarded(Store::Log(), statKey, [&] { return Store::Lookup(statKey).template Set<T>(value); });
    }
    template <class T>
    [[nodiscard]] static T GetMin(const std::string& statKey) {
        return Detail::Bound<T>(Store::Lookup(statKey), false);
    }
    template <class T>
    [[nodiscard]] static T GetMax(const std::string& statKey) {
        return Detail::Bound<T>(Store::Lookup(statKey), true);
    }
};

class PlayerStats : public StatAccess<PlayerStats> {
public:
    static constexpr float SaveIntervalSeconds = 15.0f;

    // Adopts `stats` (the caller keeps the same table, whose entries are replaced as values load).
    static void Initialize(std::shared_ptr<StatTable> stats);
    [[nodiscard]] static bool HasStat(const std::string& statKey);

    static void PopulateFromPreferences(const std::string& statKey);
    // The preference value under `statKey` read as T: Int32, Single, String, Boolean or Int64,
    // the integers and booleans through the tamper guard as the store writes them. A missing
    // entry reads as 0, 0.0, "" or false, and so does one that fails its integrity check (that
    // one is logged). Any other T, or an Int32 read of a stored value beyond Int32, fails with
    // StatTypeError. It reads the preference store only, so it works before Initialize too.
    template <class T>
    [[nodiscard]] static T LoadValueFromPreferences(const std::string& statKey);
    static void SaveToPreferences(const std::string& statKey, std::type_index type);
    // Writes every dirty stat, clears its flag, and saves the preference store if anything was
    // written. Like every operation on the table, it fails before Initialize.
    static void SaveDirtyStats();
    // Holds the save every SaveIntervalSeconds back (true) or lets it run again (false). A level
    // end pays its coins a moment before it raises the level, and the two must reach the store in
    // one commit: the level flow holds the timed save in between. Explicit saves (pause, quit,
    // the level end's own) always write.
    static void HoldTimedSaves(bool hold);
    [[nodiscard]] static bool TimedSavesHeld();
    static void OnAppQuit() { SaveDirtyStats(); }
    static void OnPauseStateChanged(bool isPaused) {
        if (isPaused) SaveDirtyStats();
    }

    [[nodiscard]] static const CobaltLog::CobLog& Log();
    [[nodiscard]] static std::shared_ptr<StatTable> Table();

private:
    friend class StatAccess<PlayerStats>;
    static BaseStat& Lookup(const std::string& statKey);
    static StatTable& RequireTable();
    static Engine::Routine SavePlayerStatsCoroutine(float interval);
    static int64_t LoadInt64Value(const std::string& statKey);
    static int32_t LoadInt32Value(const std::string& statKey);
    static float LoadFloatValue(const std::string& statKey);
    static std::string LoadStringValue(const std::string& statKey);
    static bool LoadBoolValue(const std::string& statKey);
    static std::string FormatDate(int64_t ticks, const std::string& key, bool& ok);
};

// The in-memory twin: the same reads and writes on a table, nothing loaded or saved. Its table
// belongs to the current runtime as well (Initialize needs one; with none, reads and writes fail
// with std::logic_error as before Initialize).
class TempStats : public StatAccess<TempStats> {
public:
    static void Initialize(std::shared_ptr<StatTable> stats);
    [[nodiscard]] static const CobaltLog::CobLog& Log();

private:
    friend class StatAccess<TempStats>;
    static BaseStat& Lookup(const std::string& statKey);
};

template <class T>
T PlayerStats::LoadValueFromPreferences(const std::string& statKey) {
    if constexpr (std::is_same_v<T, int32_t>)
        return LoadInt32Value(statKey);
    else if constexpr (std::is_same_v<T, float>)
        return LoadFloatValue(statKey);
    else if constexpr (std::is_same_v<T, std::string>)
        return LoadStringValue(statKey);
    else if constexpr (std::is_same_v<T, bool>)
        return LoadBoolValue(statKey);
    else if constexpr (std::is_same_v<T, int64_t>)
        return LoadInt64Value(statKey);
    else
        throw Solvane::Plugins::SolStats::Models::StatTypeError("Invalid cast: the preference " + statKey +
                                                                " cannot be read as " + Detail::StatTypeName<T>() +
                                                                "; read it as Int32, Single, String, Boolean or Int64");
}

}  // namespace Plugins::SolStats
