/*
 * Loads a table of typed stats from the preferences store, writes changed ones back at intervals,
 * and keeps a second table for TempStats in memory. Initialize installs the table, then fills each
 * stat from the store or writes its default there, and at last starts the keyed routine that calls
 * SaveDirtyStats. Loading and saving choose a branch by the stat's type; integers, booleans and
 * dates pass through Guard, floats and strings go to the store directly. Both tables belong to the
 * current runtime's state.
 */
#include "sdk/stats/PlayerStats.h"

#include <fmt/format.h>

#include <limits>

#include "engine/core/RuntimeFacade.h"
#include "engine/prefs/Preferences.h"
#include "sdk/routines/CoroutineController.h"
#include "sdk/stats/TamperGuard.h"

namespace Plugins::SolStats {

using namespace Solvane::Plugins::SolStats::Models;
using CobaltLog::CobLog;
using CobaltLog::DebugLevels;
namespace Guard = TamperGuard;

namespace {
// One runtime's tables: the persistent store's and the in-memory twin's.
struct StatsState {
    std::shared_ptr<StatTable> Stats;
    std::shared_ptr<StatTable> Temp;
    bool TimedSavesHeld = false;
};

StatsState& State() { return Engine::CurrentState<StatsState>(); }
StatsState* FindState() { return Engine::FindState<StatsState>(); }

// The persistent store's table, none before Initialize (or with no runtime).
StatTable* StoreTable() {
    const StatsState* state = FindState();
    return state ? state->Stats.get() : nullptr;
}

// Invariant general date and time "MM/dd/yyyy HH:mm:ss" of a tick count.
std::string InvariantDate(int64_t ticks) {
    // Whole seconds are kept and the fraction is dropped. Tick 0 gives day 0 and comes out as
    // "01/01/0001 00:00:00".
    constexpr int64_t TicksPerSecond = 10'000'000;
    int64_t seconds = ticks / TicksPerSecond;
    int64_t days = seconds / 86400;
    const int64_t secondOfDay = seconds % 86400;
    // Days since 0001-01-01 to a civil date (proleptic Gregorian).
    int64_t z = days + 306;  // shift to 0000-03-01
    // The calendar repeats every 400 years, which hold 400 * 365 + 97 = 146097 days; doe is the
    // day within that cycle.
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    // Years here begin on March 1, which puts a leap day at the very end of its year. The
    // divisions keep that day from spilling into the next year: for doe 1460, (1460 - 1) / 365
    // gives year 3, not 4, and the date comes out as 02/29/0004.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t year = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Counts months from March as 0. Five months from March hold 31 + 30 + 31 + 30 + 31 = 153
    // days, so this formula finds the month without a table.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year and so belong to the next calendar year.
    if (month <= 2) ++year;
    // Second 3661 of a day, for instance, prints as 01:01:01.
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", month, day, year, secondOfDay / 3600,
                       (secondOfDay / 60) % 60, secondOfDay % 60);
}
}  // namespace

const CobLog& PlayerStats::Log() {
    static const CobLog log("PlayerStats", DebugLevels::Info);
    return log;
}

const CobLog& TempStats::Log() {
    static const CobLog log("PlayerStats", DebugLevels::Info);
    return log;
}

StatTable& PlayerStats::RequireTable() {
    StatTable* table = StoreTable();
    if (!table)
        throw std::logic_error(
            "PlayerStats used before Initialize; call PlayerStats::Initialize with the stat table first");
    return *table;
}

// Shares ownership, so a caller's table stays alive even if Initialize installs another.
std::shared_ptr<StatTable> PlayerStats::Table() {
    const StatsState* state = FindState();
    return state ? state->Stats : nullptr;
}

// The reference points into an object owned by the table. Do not hold it across
// PopulateFromPreferences, which puts a new object in place of most kinds of stat.
BaseStat& PlayerStats::Lookup(const std::string& statKey) {
    std::shared_ptr<BaseStat> stat = RequireTable().Find(statKey);
    if (!stat) throw std::out_of_range("no stat " + statKey);
    return *stat;
}

// Passing null has the same effect as never calling this: Lookup then throws.
void TempStats::Initialize(std::shared_ptr<StatTable> stats) { State().Temp = std::move(stats); }

BaseStat& TempStats::Lookup(const std::string& statKey) {
    const StatsState* state = FindState();
    if (!state || !state->Temp) throw std::logic_error("TempStats used before Initialize");
    std::shared_ptr<BaseStat> stat = state->Temp->Find(statKey);
    if (!stat) throw std::out_of_range("no stat " + statKey);
    return *stat;
}

// Answers false before Initialize, where Lookup would throw.
bool PlayerStats::HasStat(const std::string& statKey) {
    const StatTable* table = StoreTable();
    return table && table->Contains(statKey);
}

void PlayerStats::Initialize(std::shared_ptr<StatTable> stats) {
    // The table must not be null, as it is dereferenced here. It has to be in the state before the
    // loop, because the load and save methods called there look their stats up through it.
    StatTable& table = *(State().Stats = std::move(stats));
    Engine::Preferences& prefs = Engine::Preferences::Instance();
    bool wroteDefaults = false;
    for (const std::string& key : table.Keys()) {  // a snapshot: entries are replaced on the way
        if (prefs.HasKey(key)) {
            PopulateFromPreferences(key);
        } else {
            SaveToPreferences(key, table.Find(key)->GetStatType());
            wroteDefaults = true;
        }
    }
    // The store is saved once for all the defaults rather than once for each key.
    if (wroteDefaults) prefs.Save();
    // A second Initialize in the same runtime finds the generated key taken, so this start is
    // refused with a logged error. The routine already running then serves the new table, since
    // SaveDirtyStats fetches the table afresh each time.
    CobaltCoroutine::CoroutineController::StartCoroutine(SavePlayerStatsCoroutine(SaveIntervalSeconds));
}

Engine::Routine PlayerStats::SavePlayerStatsCoroutine(float interval) {
    for (;;) {
        // Saves first and waits after. While saves are held the loop keeps its rhythm, and changed
        // stats stay dirty until a round after the release.
        if (!TimedSavesHeld()) SaveDirtyStats();
        co_yield Engine::Wait::RealSeconds(interval);
    }
}

void PlayerStats::HoldTimedSaves(bool hold) {
    // Releasing without any state has nothing to do, since the flag then reads as false, and so it
    // needs no runtime.
    if (hold || FindState()) State().TimedSavesHeld = hold;
}

bool PlayerStats::TimedSavesHeld() {
    const StatsState* state = FindState();
    return state && state->TimedSavesHeld;
}

void PlayerStats::PopulateFromPreferences(const std::string& statKey) {
    Log().Debug("Populating " + statKey);
    Engine::Preferences& prefs = Engine::Preferences::Instance();
    Lookup(statKey);  // fails before Initialize and for a key the table does not hold
    StatTable& table = RequireTable();
    // Owning the old stat here keeps the bounds read from it valid while its entry is being
    // replaced.
    std::shared_ptr<BaseStat> old = table.Find(statKey);
    const std::type_index type = old->GetStatType();
    const char* where = "PopulateFromPreferences";
    auto loaded = [&](const std::string& value, const char* keyWord) {
        Log().Debug(fmt::format("Value {0} with {2} {1} Loaded", value, statKey, keyWord), where);
    };
    // A guarded value that fails its check reads as the default, which is written back so the
    // store is consistent again.
    auto tampered = [&] { SaveToPreferences(statKey, type); };

    if (type == typeid(int32_t)) {
        auto& ints = static_cast<IntStat&>(*old);
        auto value = Guard::LoadInt(prefs, statKey);
        if (!value) return tampered();
        // The store holds just the value, so the bounds are carried over from the old stat.
        table.Replace(statKey, std::make_shared<IntStat>(ints.Min, ints.Max, static_cast<int32_t>(*value)));
        loaded(std::to_string(*value), "Key");
    } else if (type == typeid(float)) {
        auto& floats = static_cast<FloatStat&>(*old);
        const float value = prefs.GetFloat(statKey);
        table.Replace(statKey, std::make_shared<FloatStat>(floats.Min, floats.Max, value));
        loaded(fmt::format("{}", value), "Key");
    } else if (auto* structured = dynamic_cast<StringStat*>(old.get()); structured && structured->IsStructured()) {
        const std::string text = prefs.GetString(statKey);
        // Rebuilt in place, so the object keeps its structure. This case is tested before the
        // plain string one, which would put an ordinary StringStat in its place.
        structured->Reconstruct(text);
        loaded(text, "Key");
    } else if (type == typeid(std::string)) {
        const std::string text = prefs.GetString(statKey);
        table.Replace(statKey, std::make_shared<StringStat>(text));
        loaded(text, "Key");
    } else if (type == typeid(bool)) {
        auto value = Guard::LoadBool(prefs, statKey);
        if (!value) return tampered();
        table.Replace(statKey, std::make_shared<BoolStat>(*value));
        loaded(*value ? "True" : "False", "Key");
    } else if (type == typeid(int64_t)) {
        auto& longs = static_cast<LongStat&>(*old);
        auto value = Guard::LoadInt(prefs, statKey);
        if (!value) return tampered();
        table.Replace(statKey, std::make_shared<LongStat>(longs.Min, longs.Max, *value));
        loaded(std::to_string(*value), "key");
    } else if (type == typeid(DateTime)) {
        auto value = Guard::LoadInt(prefs, statKey);
        if (!value) return tampered();
        int64_t ticks = *value;
        if (ticks < DateTime::MinTicks || ticks > DateTime::MaxTicks) {
            // Clearing the top two bits turns 0x4000000000000005 into 5. The result cannot be
            // negative, so just the upper bound is checked next.
            ticks = ticks & 0x3FFFFFFFFFFFFFFFLL;  // packed form: two kind bits over 62 tick bits
            if (ticks > DateTime::MaxTicks) ticks = DateTime::MaxTicks;
            Log().Debug("Incoming value was saved as Binary", where);
        }
        table.Replace(statKey, std::make_shared<DateStat>(DateTime{ticks}));
        loaded(InvariantDate(ticks), "key");
    } else {
        throw StatTypeError("Wrong Type " + old->TypeName() + " in default player data dictionary ");
    }
}

// Writes the value without saving the store or clearing the dirty mark; both are left to the
// caller. The type must be the stat's own, as it decides which Get is used.
void PlayerStats::SaveToPreferences(const std::string& statKey, std::type_index type) {
    Engine::Preferences& prefs = Engine::Preferences::Instance();
    BaseStat& stat = Lookup(statKey);
    const char* where = "SaveToPreferences";
    auto saved = [&](const std::string& value) {
        Log().Debug(fmt::format("Value {0} with Key {1} Saved", value, statKey), where);
    };
    if (type == typeid(int32_t)) {
        const int32_t value = stat.Get<int32_t>();
        Guard::StoreInt(prefs, statKey, value);
        saved(std::to_string(value));
    } else if (type == typeid(float)) {
        const float value = stat.Get<float>();
        prefs.SetFloat(statKey, value);
        saved(fmt::format("{}", value));
    } else if (auto* structured = dynamic_cast<StringStat*>(&stat); structured && structured->IsStructured()) {
        // Takes the stat's current text as it stands, the same text that Reconstruct is given on
        // loading.
        prefs.SetString(statKey, structured->Current);
    } else if (type == typeid(std::string)) {
        const std::string value = stat.Get<std::string>();
        prefs.SetString(statKey, value);
        saved(value);
    } else if (type == typeid(bool)) {
        const bool value = stat.Get<bool>();
        Guard::StoreBool(prefs, statKey, value);
        saved(value ? "True" : "False");
    } else if (type == typeid(int64_t)) {
        const int64_t value = stat.Get<int64_t>();
        Guard::StoreInt(prefs, statKey, value);
        saved(std::to_string(value));
    } else if (type == typeid(DateTime)) {
        const DateTime value = stat.Get<DateTime>();
        Guard::StoreInt(prefs, statKey, value.Ticks);
        saved(InvariantDate(value.Ticks));
    } else {
        throw StatTypeError("Wrong Type " + stat.TypeName() + " in default player data dictionary ");
    }
}

void PlayerStats::SaveDirtyStats() {
    bool wrote = false;
    for (const auto& [key, stat] : RequireTable().Entries()) {
        if (!stat->IsDirty()) continue;
        SaveToPreferences(key, stat->GetStatType());
        // Cleared only after the write, so a stat whose write throws stays dirty.
        stat->ClearDirty();
        Log().Debug(fmt::format(" {0} stat saved as {1}", key, stat->TypeName()), "SaveTimerCoroutine");
        wrote = true;
    }
    // A round that found nothing dirty does not touch the store.
    if (wrote) Engine::Preferences::Instance().Save();
}

// Integers and booleans go through the guard, as SaveToPreferences writes them; a value that
// fails its check has been logged there and reads like a missing one.
int64_t PlayerStats::LoadInt64Value(const std::string& statKey) {
    return Guard::LoadInt(Engine::Preferences::Instance(), statKey).value_or(0);
}

int32_t PlayerStats::LoadInt32Value(const std::string& statKey) {
    const int64_t value = LoadInt64Value(statKey);
    // 2147483647 still passes, while 2147483648 throws instead of wrapping to a negative number.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw StatTypeError(
            fmt::format("Invalid cast: the preference {} holds {}, beyond Int32; read it as Int64", statKey, value));
    return static_cast<int32_t>(value);
}

// Like its sibling loaders, reads the store and not the table: it works before Initialize, and
// does not see a change that is still waiting to be saved.
float PlayerStats::LoadFloatValue(const std::string& statKey) {
    return Engine::Preferences::Instance().GetFloat(statKey);
}

std::string PlayerStats::LoadStringValue(const std::string& statKey) {
    return Engine::Preferences::Instance().GetString(statKey);
}

bool PlayerStats::LoadBoolValue(const std::string& statKey) {
    return Guard::LoadBool(Engine::Preferences::Instance(), statKey).value_or(false);
}

}  // namespace Plugins::SolStats
