#pragma once
// Delivers the device's asynchronous answers (advertising identifier, the analytics SDK's
// start-up) once per frame, in the input phase:
//
//   Engine::DeviceSystem device;
//   runtime.AddSystem(device);   // not owned; remove it before it dies

#include "engine/core/Runtime.h"
#include "engine/device/AnalyticsSdk.h"
#include "engine/device/Application.h"

namespace Engine {

class DeviceSystem : public FrameSystem {
public:
    void PollInput() override {
        Application::Poll();
        AnalyticsSdk::Poll();
    }
};

}  // namespace Engine
