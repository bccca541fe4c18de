/*
 * Checks that a stat wrapping an observable model keeps its JSON text, dirty flag and change event
 * in step with that model, whichever side is edited. New values enter as text through the
 * constructor or ParseString, as another object through Set, or by a change to the model itself.
 * The stat follows one model at a time by subscribing to it, so the tests also check that it
 * unsubscribes when the model is replaced or the stat is destroyed.
 */
#include <gtest/gtest.h>

#include "tests/sdk/stats/ProfileModel.h"

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "sdk/stats/StructuredStats.h"

using namespace Solvane::Plugins::SolStats::Models;
using Engine::LogSeverity;
using Plugins::Utility::IObservableModel;

namespace {
using TestModels::Profile;

// Derives from IObservableModel like Profile does, so passing it to Set compiles and the refusal
// has to come from a run-time check of the concrete type.
struct Other : IObservableModel {
    int value = 0;
    ENGINE_JSON_RECORD(Other, value)
};
}  // namespace

TEST(ObjectStat, CurrentIsAlwaysTheJsonOfTheModelItWatches) {
    ObjectStat<Profile> stat(std::string(R"({"name":"Ayla","level":3,"unknown":true})"));
    // Current is the model written out again, not the input text, so the field Profile does not
    // declare is gone.
    EXPECT_EQ(stat.Current, R"({"name":"Ayla","level":3})");
    EXPECT_FALSE(stat.IsDirty());
    EXPECT_TRUE(stat.GetStatType() == typeid(IObservableModel));

    int changes = 0;
    auto counted = stat.Changed.Subscribe([&] { ++changes; });
    stat.ObjectModel()->SetLevel(5);
    EXPECT_EQ(stat.Current, R"({"name":"Ayla","level":5})");
    EXPECT_TRUE(stat.IsDirty());
    EXPECT_EQ(changes, 1);

    Engine::LogCapture log;
    ObjectStat<Profile> unreadable(std::string("{not json"));
    EXPECT_EQ(unreadable.Current, R"({"name":"","level":1})") << "unreadable text gives the default model";
    EXPECT_EQ(log.Count(LogSeverity::Error), 1u);
}

TEST(ObjectStat, SettingADifferentObjectKeepsItAndStopsWatchingTheOldOne) {
    auto first = std::make_shared<Profile>();
    ObjectStat<Profile> stat(first);
    auto second = std::make_shared<Profile>();
    second->name = "Bren";
    EXPECT_TRUE(stat.Set<IObservableModel>(second));
    EXPECT_EQ(stat.ObjectModel(), second);
    EXPECT_EQ(stat.Current, R"({"name":"Bren","level":1})");
    EXPECT_TRUE(stat.IsDirty());
    EXPECT_FALSE(stat.Set<IObservableModel>(second));

    stat.ClearDirty();
    first->SetLevel(9);
    EXPECT_FALSE(stat.IsDirty()) << "the old object no longer writes into the stat";
    EXPECT_EQ(stat.Current, R"({"name":"Bren","level":1})");

    EXPECT_THROW(stat.Set<IObservableModel>(std::make_shared<Other>()), StatTypeError);
    EXPECT_THROW(stat.Set<IObservableModel>(nullptr), std::invalid_argument);
    EXPECT_THROW((void)stat.Get<std::string>(), StatTypeError);
    EXPECT_EQ(stat.ObjectModel(), second) << "a refused set changes nothing";
}

TEST(ObjectStat, ParseStringRebuildsTheModelInPlace) {
    auto model = std::make_shared<Profile>();
    ObjectStat<Profile> stat(model);
    int watcherCalls = 0;
    auto watcher = model->PropertyChanged.Subscribe([&] { ++watcherCalls; });

    EXPECT_TRUE(stat.ParseString(R"({"name":"Cai","level":2})"));
    EXPECT_EQ(stat.ObjectModel(), model) << "holders of the model see the new values";
    EXPECT_EQ(model->name, "Cai");
    EXPECT_EQ(stat.Current, R"({"name":"Cai","level":2})");
    EXPECT_TRUE(stat.IsDirty());
    model->SetLevel(3);
    // The subscription was made before ParseString, so a count of 1 shows that the rebuild did not
    // raise the model's event; SetLevel(3) did.
    EXPECT_EQ(watcherCalls, 1) << "the model keeps its subscribers";
    EXPECT_EQ(stat.Current, R"({"name":"Cai","level":3})") << "and the stat still watches it";

    stat.ClearDirty();
    EXPECT_FALSE(stat.ParseString(stat.Current));
    // Spacing and key order differ from Current, so the comparison cannot be one of raw text.
    EXPECT_FALSE(stat.ParseString(R"({ "level" : 3, "name" : "Cai" })")) << "the same model in other words";
    EXPECT_FALSE(stat.IsDirty());

    Engine::LogCapture log;
    EXPECT_FALSE(stat.ParseString(R"({"level":"high"})"));
    EXPECT_EQ(log.Count(LogSeverity::Error), 1u);
    EXPECT_EQ(stat.Current, R"({"name":"Cai","level":3})") << "text that cannot be read changes nothing";
    EXPECT_EQ(model->level, 3);
    EXPECT_FALSE(stat.IsDirty());
}

TEST(ObjectStat, AModelThatOutlivesItsStatNoLongerCallsIt) {
    auto model = std::make_shared<Profile>();
    { ObjectStat<Profile> stat(model); }
    model->SetLevel(2);  // would reach the destroyed stat if it still watched
    // Asking for handlers proves the unsubscription directly, without relying on a call into a
    // dead object to fail visibly.
    EXPECT_FALSE(model->PropertyChanged.HasHandlers());
}
