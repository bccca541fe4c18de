/*
 * Fixes the controller base as the concrete, final component that a game adds: the constructor is
 * inherited and the overrides forward straight to the base, so the actual behaviour is changed
 * there and not here.
 */
#pragma once
// The SDK controller placed in the game (see CobGmControllerBase).

#include "sdk/gm/CobGmControllerBase.h"

namespace CobaltGM {

class CobGmController final : public CobGmControllerBase {
public:
    using CobGmControllerBase::CobGmControllerBase;

protected:
    void OnAwake() override { CobGmControllerBase::OnAwake(); }
    void OnApplicationPause(bool pauseStatus) override { CobGmControllerBase::OnApplicationPause(pauseStatus); }
    void OnApplicationFocus(bool hasFocus) override { CobGmControllerBase::OnApplicationFocus(hasFocus); }
    void OnQualitySettingsApplied(int qualitySetting) override {
        CobGmControllerBase::OnQualitySettingsApplied(qualitySetting);
    }
};

}  // namespace CobaltGM
