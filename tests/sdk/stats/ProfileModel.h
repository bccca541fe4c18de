#pragma once
// A small observable model for the stats tests: a name and a level that raises PropertyChanged
// when it changes.

#include <string>

#include "engine/serialize/JsonRecord.h"
#include "sdk/stats/StructuredStats.h"

namespace TestModels {

struct Profile : Plugins::Utility::IObservableModel {
    std::string name;
    int level = 1;
    void SetLevel(int value) {
        if (value == level) return;
        level = value;
        PropertyChanged.Raise();
    }
    ENGINE_JSON_RECORD(Profile, name, level)
};

}  // namespace TestModels
