#pragma once
// Times named steps of the game (the one-time "GameStart" step, then one step per level:
// "L001", "L002", ...), records how each run ended, and uploads the finished runs to the
// tracker ("updatePlayerProgress").
//
//   CobGm::PlayerProgress->StartProgress();      // a level starts (level counted here)
//   CobGm::PlayerProgress->StopProgress(1);      // it was won (0: lost)
//
// Finished runs are kept in the preference store under "gmPlayerProgress" from the moment they
// finish until the tracker has answered their upload, so neither a missing network nor a
// process killed mid-upload loses them; while the tracker cannot be reached (no answer, an
// unreadable answer, a "ServerReturnCode" of -1) the upload is retried every 10 s of real
// time. A readable answer drops them, also when it reports an error. One upload at a time:
// runs finished meanwhile wait and go out with the next one. Step timers pause while the app is
// paused or out of focus.
//
// One per runtime, made by CobGm. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/events/Subscription.h"
#include "engine/core/Routine.h"
#include "sdk/gm/PlayerProgress.h"
#include "sdk/log/CobLog.h"
#include "sdk/utils/SerializableDictionary.h"

namespace CobaltGM {

class CobGmPlayerProgress {
public:
    static constexpr std::string_view PlayerProgressKey = "gmPlayerProgress";
    static constexpr std::string_view NonFinalizedPlayerProgressKey = "gmNonFinalizedPlayerProgress";
    static constexpr std::string_view RetryCoroutineKey = "gmRetrySendProgress";
    static constexpr std::string_view SendCoroutineKey = "gmSendProgress";
    static constexpr std::string_view GameStartKey = "gmProgressGameStart";
    static constexpr std::string_view ProgressLevel = "gmProgressLevel";
    static constexpr float RetryInterval = 10.0f;  // TrackerRequest::RetrySeconds (checked)
    static constexpr double UploadTimeoutSeconds = 10.0;

    using ProgressDictionary = CobaltUtils::SerializableDictionary<std::string, PlayerProgress>;

    // The upload buffer: {"ProgressList":[...]}.
    struct PlayerProgressCollection {
        std::vector<PlayerProgress> ProgressList;
        ENGINE_JSON_RECORD(PlayerProgressCollection, ProgressList)
    };

    // Persistent mode also keeps the running steps in the store ("gmNonFinalizedPlayerProgress")
    // at every pause, so a step survives a restart. Reads back unsent results and sends them
    // once the SDK is initialized.
    explicit CobGmPlayerProgress(bool persistentProgressEnabled);
    ~CobGmPlayerProgress();
    CobGmPlayerProgress(const CobGmPlayerProgress&) = delete;
    CobGmPlayerProgress& operator=(const CobGmPlayerProgress&) = delete;

    void StartProgress(const std::string& stepName);
    // The level of the progress counter ("gmProgressLevel", starts at 1, +1 per won level).
    void StartProgress();
    void StartProgress(int level);
    void PauseProgress(const std::string& stepName);
    void PauseProgress();
    void PauseProgress(int level);
    void ResumeProgress(const std::string& stepName);
    void ResumeProgress();
    void ResumeProgress(int level);
    void StopProgress(const std::string& stepName, int status);
    void StopProgress(int status);
    void StopProgress(int level, int status);

    // Uploads the finished results; while a retry waits, they go with it instead.
    void SendProgress();
    // Queues one finished run (waits when an upload is in flight).
    void SendProgress(const PlayerProgress& playerProgress);
    // Starts the upload of a prepared buffer text ({"ProgressList":[...]}).
    void SendProgress(std::string playerProgressCollectionJson);

    void PauseAllProgresses();
    void ResumeAllProgresses();
    // The finished, unsent results in dictionary order.
    [[nodiscard]] std::vector<PlayerProgress> GetPlayerProgressList() const;
    void AddProgressToNonFinalizedDictionary(PlayerProgress playerProgress);
    void AddProgressToFinalizedDictionary(const PlayerProgress& playerProgress);
    // The running record of that step, or null (with an Error log).
    PlayerProgress* GetNonFinalizedProgress(const std::string& stepName);
    void SaveProgress();
    void SaveNonFinalizedProgress();
    void DeleteProgress();

    void OnPauseStateChanged(bool isPaused);
    void OnFocusStateChanged(bool isFocused);

    // For inspection.
    [[nodiscard]] const ProgressDictionary& NonFinalizedProgress() const { return _nonFinalizedProgressDictionary; }
    [[nodiscard]] const ProgressDictionary& FinalizedProgress() const { return _finalizedPlayerProgressDictionary; }
    [[nodiscard]] const std::vector<PlayerProgress>& WaitingProgress() const { return _waitingToBeSentProgressList; }
    // "L" and the level in at least three digits: 1 gives "L001", 1234 "L1234".
    [[nodiscard]] static std::string LevelStepName(int level);

    const CobaltLog::CobLog Log{"CobGm", CobaltLog::DebugLevels::Debug};

private:
    [[nodiscard]] bool GameStartTracked() const;
    void SetGameStartTracked(bool value);
    [[nodiscard]] int ProgressLevelValue() const;
    void SetProgressLevelValue(int value);
    [[nodiscard]] bool CheckLevel(int level) const;
    static void Merge(ProgressDictionary& dictionary, const PlayerProgress& playerProgress);
    Engine::Routine UploadRoutine(std::string playerProgressCollectionJson);
    // SendProgress() without the wait for a pending retry: the retry's own upload.
    void SendFinalizedProgress();
    // Runs `action` on this object later unless it is gone by then.
    template <class F>
    auto Guarded(F action);

    ProgressDictionary _nonFinalizedProgressDictionary;
    ProgressDictionary _finalizedPlayerProgressDictionary;
    std::vector<PlayerProgress> _waitingToBeSentProgressList;
    bool _isTrackProgressActive = false;
    bool _isPersistent = false;
    PlayerProgressCollection _playerProgressCollection;

    std::vector<Engine::Subscription> _afterInitialized;
    Engine::Subscription _sendAfterInitialized;  // the upload waiting for the SDK's initialization
    Engine::Subscription _pauseStateChanged;
    Engine::Subscription _focusStateChanged;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace CobaltGM
