/*
 * Times named steps of play and delivers their results to the tracker, merged into counted
 * records. A step runs in the non-finalized dictionary until StopProgress moves it to the
 * finalized one, which is written to the preferences and posted by a keyed upload routine. While
 * that routine runs, new results gather in a waiting list, because a success clears the finalized
 * dictionary and may clear only what was sent. A failed upload plans a retry under a second key,
 * and ordinary sends hold back while it is pending. Sends asked for before CobGm is initialized
 * are kept and repeated once it is.
 */
#include "sdk/gm/CobGmPlayerProgress.h"

#include <fmt/format.h>

#include <utility>

#include "engine/core/Excerpt.h"
#include "engine/prefs/Preferences.h"
#include "engine/serialize/JsonRecord.h"
#include "sdk/gm/CobGm.h"
#include "sdk/gm/CobGmControllerBase.h"
#include "sdk/gm/TrackerRequest.h"
#include "sdk/routines/CoroutineController.h"
#include "sdk/utils/DoAfterReady.h"

namespace CobaltGM {

// The retry is planned by TrackerRequest::RetryLater, which is given no interval here, so
// RetryInterval is true only as long as the two constants agree. The build stops if one is changed
// alone.
static_assert(CobGmPlayerProgress::RetryInterval == TrackerRequest::RetrySeconds);

using CobaltCoroutine::CoroutineController;
using Engine::Preferences;

namespace {
// Runs from construction until the first level starts, and is begun again at each launch until the
// GameStartKey preference says it was tracked.
constexpr const char* GameStartStep = "GameStart";

// -1 as a number or as text: the tracker could not take the request.
bool IsMinusOne(const CobaltUtils::JsonValue* value) {
    // A missing member is no refusal: an answer without ServerReturnCode counts as taken and is
    // not sent again.
    if (!value) return false;
    if (const auto number = value->TryGetInt()) return *number == -1;
    if (const auto text = value->TryGetString()) return *text == "-1";
    return false;
}
}  // namespace

// Wraps a callback that may fire after this object is destroyed: it holds only a weak reference to
// `_alive`, so it neither extends the object's life nor runs the action once the object is gone.
// Use it for anything handed to a later step, an event or a retry.
template <class F>
auto CobGmPlayerProgress::Guarded(F action) {
    return [alive = std::weak_ptr<bool>(_alive), action = std::move(action)]() mutable {
        if (alive.lock()) action();
    };
}

CobGmPlayerProgress::CobGmPlayerProgress(bool persistentProgressEnabled) : _isPersistent(persistentProgressEnabled) {
    // An upload that finds this flag off throws all progress away, so the handler that reads the
    // setting is registered before the constructor asks for its first send.
    _afterInitialized.push_back(CobaltUtils::DoAfterReady(CobGm::Initialized.Get(), CobGm::IsInitialized(), [this] {
        _isTrackProgressActive = CobGm::GameSettings().TrackProgress;
    }));
    _pauseStateChanged =
        CobGmControllerBase::PauseStateChanged.Subscribe(this, &CobGmPlayerProgress::OnPauseStateChanged);
    _focusStateChanged =
        CobGmControllerBase::FocusStateChanged.Subscribe(this, &CobGmPlayerProgress::OnFocusStateChanged);

    if (!GameStartTracked()) StartProgress(GameStartStep);

    Preferences& prefs = Preferences::Instance();
    // Results left by an earlier launch go out first. Without the key there is nothing to send,
    // and the call would only log an empty collection.
    if (prefs.HasKey(PlayerProgressKey)) {
        ProgressDictionary stored;
        // Parsed into a local, so text that cannot be read leaves the member empty instead of half
        // filled.
        if (Engine::FromJson(prefs.GetString(PlayerProgressKey), stored)) _finalizedPlayerProgressDictionary = stored;
        SendProgress();
    }
    if (_isPersistent && prefs.HasKey(NonFinalizedPlayerProgressKey)) {
        ProgressDictionary stored;
        if (Engine::FromJson(prefs.GetString(NonFinalizedPlayerProgressKey), stored))
            _nonFinalizedProgressDictionary = stored;
    }
}

// UploadRoutine goes on using members after its co_yield with no alive check, so it must be
// stopped here. Guarded would not help it, since that protects only callbacks.
CobGmPlayerProgress::~CobGmPlayerProgress() {
    // The keyed routines call back into this object: they go with it.
    for (std::string_view key : {SendCoroutineKey, RetryCoroutineKey}) {
        const std::string name(key);
        if (CoroutineController::IsCoroutineRunning(name)) CoroutineController::StopCoroutine(name);
    }
}

// ---- preferences

bool CobGmPlayerProgress::GameStartTracked() const { return Preferences::Instance().GetInt(GameStartKey, 0) == 1; }

// Saved like the results, in the transaction of the frame that changed them (at once outside
// a frame): a kill must not restart the count or the start step.
void CobGmPlayerProgress::SetGameStartTracked(bool value) {
    Preferences::Instance().SetInt(GameStartKey, value ? 1 : 0);
    Preferences::Instance().Save();
}

// The level the overloads without a level number work on. It starts at 1 when nothing is stored,
// so it passes CheckLevel on a new install.
int CobGmPlayerProgress::ProgressLevelValue() const { return Preferences::Instance().GetInt(ProgressLevel, 1); }

void CobGmPlayerProgress::SetProgressLevelValue(int value) {
    Preferences::Instance().SetInt(ProgressLevel, value);
    Preferences::Instance().Save();
}

// Pads to three digits and never cuts: 7 gives "L007", 1234 gives "L1234". The capital L matters,
// as StopProgress looks for it to recognise a level.
std::string CobGmPlayerProgress::LevelStepName(int level) { return fmt::format("L{:03d}", level); }

bool CobGmPlayerProgress::CheckLevel(int level) const {
    if (level > 0) return true;
    Log.Error("Level can NOT be lower than 1!");
    return false;
}

// ---- steps

void CobGmPlayerProgress::StartProgress(const std::string& stepName) {
    PlayerProgress progress(stepName);
    Log.Debug("Progress Started: " + stepName);
    AddProgressToNonFinalizedDictionary(std::move(progress));
}

void CobGmPlayerProgress::StartProgress() { StartProgress(ProgressLevelValue()); }

void CobGmPlayerProgress::StartProgress(int level) {
    if (!CheckLevel(level)) return;
    // The first level start ends the start step with status 1, so its result is saved and sent
    // like that of a level. The flag keeps this from happening again at later levels or launches.
    if (!GameStartTracked()) {
        SetGameStartTracked(true);
        StopProgress(GameStartStep, 1);
    }
    StartProgress(LevelStepName(level));
}

// A step name can run only once at a time. For a name already present, persistent mode resumes the
// existing entry, which may come from an earlier launch, and drops the new one; otherwise the
// existing entry goes on and an error is logged.
void CobGmPlayerProgress::AddProgressToNonFinalizedDictionary(PlayerProgress playerProgress) {
    if (!_nonFinalizedProgressDictionary.ContainsKey(playerProgress.stepName)) {
        // Copied first because the record is moved from in the same call that needs its name as
        // the key.
        const std::string name = playerProgress.stepName;
        _nonFinalizedProgressDictionary.Add(name, std::move(playerProgress));
    } else if (_isPersistent) {
        _nonFinalizedProgressDictionary.Get(playerProgress.stepName).Resume();
    } else {
        Log.Error("Same progress with key: " + playerProgress.stepName + "is ALREADY being tracked!");
    }
}

// The pointer leads into the dictionary and must not be used after the entry is removed. Null
// means no such step is running.
PlayerProgress* CobGmPlayerProgress::GetNonFinalizedProgress(const std::string& stepName) {
    if (_nonFinalizedProgressDictionary.ContainsKey(stepName)) return &_nonFinalizedProgressDictionary.Get(stepName);
    Log.Error("Player progress with key " + stepName + " does NOT exist!", "GetNonFinalizedProgress");
    return nullptr;
}

void CobGmPlayerProgress::PauseProgress(const std::string& stepName) {
    if (PlayerProgress* progress = GetNonFinalizedProgress(stepName))
        progress->Pause();
    else
        Log.Error("Player progress with key " + stepName + " does NOT exist!", "PauseProgress");
}

void CobGmPlayerProgress::PauseProgress() { PauseProgress(ProgressLevelValue()); }

void CobGmPlayerProgress::PauseProgress(int level) {
    if (CheckLevel(level)) PauseProgress(LevelStepName(level));
}

void CobGmPlayerProgress::ResumeProgress(const std::string& stepName) {
    if (PlayerProgress* progress = GetNonFinalizedProgress(stepName))
        progress->Resume();
    else
        Log.Error("Player progress with key " + stepName + " does NOT exist!", "ResumeProgress");
}

void CobGmPlayerProgress::ResumeProgress() { ResumeProgress(ProgressLevelValue()); }

void CobGmPlayerProgress::ResumeProgress(int level) {
    if (CheckLevel(level)) ResumeProgress(LevelStepName(level));
}

void CobGmPlayerProgress::StopProgress(const std::string& stepName, int status) {
    PlayerProgress* running = GetNonFinalizedProgress(stepName);
    if (!running) {
        Log.Error("Player progress with key " + stepName + " does NOT exist!", "StopProgress");
        return;
    }
    Log.Debug(fmt::format("Progress Stopped.Name:{0} Status:{1}", stepName, status));
    running->Finalize(status);
    // A copy, because Remove destroys the entry `running` points to and the record is still needed
    // for sending.
    const PlayerProgress record = *running;
    _nonFinalizedProgressDictionary.Remove(stepName);
    SendProgress(record);
    // The stored level rises by one from its own value: with 3 stored, ending "L003" with status 1
    // stores 4, while another status leaves 3 to be played again. "GameStart" has no capital L and
    // does not count.
    if (status == 1 && stepName.find('L') != std::string::npos) SetProgressLevelValue(ProgressLevelValue() + 1);
}

void CobGmPlayerProgress::StopProgress(int status) { StopProgress(ProgressLevelValue(), status); }

void CobGmPlayerProgress::StopProgress(int level, int status) {
    if (CheckLevel(level)) StopProgress(LevelStepName(level), status);
}

void CobGmPlayerProgress::PauseAllProgresses() {
    // Written at every pause or loss of focus, so running steps survive if the process is killed
    // in the background.
    if (_isPersistent) SaveNonFinalizedProgress();
    for (auto& [name, progress] : _nonFinalizedProgressDictionary) progress.Pause();
}

void CobGmPlayerProgress::ResumeAllProgresses() {
    for (auto& [name, progress] : _nonFinalizedProgressDictionary) progress.Resume();
}

void CobGmPlayerProgress::OnPauseStateChanged(bool isPaused) {
    if (isPaused)
        PauseAllProgresses();
    else
        ResumeAllProgresses();
}

// Focus and pause are handled alike, so when both events arrive Pause or Resume is called twice in
// a row on the same step.
void CobGmPlayerProgress::OnFocusStateChanged(bool isFocused) {
    if (isFocused)
        ResumeAllProgresses();
    else
        PauseAllProgresses();
}

// ---- finished results

void CobGmPlayerProgress::AddProgressToFinalizedDictionary(const PlayerProgress& playerProgress) {
    Merge(_finalizedPlayerProgressDictionary, playerProgress);
}

void CobGmPlayerProgress::Merge(ProgressDictionary& dictionary, const PlayerProgress& playerProgress) {
    const std::string key = playerProgress.Key();
    if (!dictionary.ContainsKey(key)) {
        dictionary.Add(key, playerProgress);
        return;
    }
    // Runs of one step with one outcome travel as one record with a count and a total time.
    PlayerProgress& existing = dictionary.Get(key);
    // Two runs with count 1 and durations 40 and 35 become one record with count 2 and duration
    // 75.
    existing.stepCount += playerProgress.stepCount;
    existing.stepDuration += playerProgress.stepDuration;
}

std::vector<PlayerProgress> CobGmPlayerProgress::GetPlayerProgressList() const {
    return _finalizedPlayerProgressDictionary.Values();
}

void CobGmPlayerProgress::SendProgress(const PlayerProgress& playerProgress) {
    // Saved from the moment it is finished (not only when an upload cannot start or failed): a
    // process killed while an upload is in flight sends it at the next launch.
    if (CoroutineController::IsCoroutineRunning(std::string(SendCoroutineKey))) {
        // Not put in the finalized dictionary yet: the text in flight lacks this result, and a
        // success would clear it unsent.
        _waitingToBeSentProgressList.push_back(playerProgress);
        SaveProgress();
        return;
    }
    AddProgressToFinalizedDictionary(playerProgress);
    SaveProgress();
    SendProgress();
}

void CobGmPlayerProgress::SendProgress() {
    // The last attempt failed: what is finished (kept in the store) goes with the retry already
    // planned, so a failing tracker sees one attempt per retry interval, however fast results
    // come in and whoever asks (a level end, the flush after an upload).
    if (CoroutineController::IsCoroutineRunning(std::string(RetryCoroutineKey))) return;
    SendFinalizedProgress();
}

// The planned retry enters here, past the check in SendProgress(), which would turn it away if its
// own routine still counted as running. The list is rebuilt at each attempt, so a retry also
// carries results finished since the failure.
void CobGmPlayerProgress::SendFinalizedProgress() {
    _playerProgressCollection.ProgressList = GetPlayerProgressList();
    if (_playerProgressCollection.ProgressList.empty()) {
        Log.Error("PlayerProgressCollection is EMPTY", "SendProgress");
        return;
    }
    SendProgress(Engine::ToJson(_playerProgressCollection));
}

void CobGmPlayerProgress::SendProgress(std::string playerProgressCollectionJson) {
    CoroutineController::StartCoroutine(UploadRoutine(std::move(playerProgressCollectionJson)),
                                        std::string(SendCoroutineKey), false);
}

// The text is taken by value so that the coroutine frame owns it while the request is pending.
// Results that finish during that wait are settled at the end of the routine.
Engine::Routine CobGmPlayerProgress::UploadRoutine(std::string text) {
    if (!CobGm::IsInitialized()) {
        Log.Error("CobGm is NOT Initialized yet!");
        // One waiting send is enough: it reads the whole list when it runs. One per level played
        // offline would gather a handler per level, and at initialization start the upload once
        // and have every other one refused as already running.
        if (!_sendAfterInitialized.Connected())
            _sendAfterInitialized = CobaltUtils::DoAfterReady(CobGm::Initialized.Get(), CobGm::IsInitialized(),
                                                              Guarded([this] { SendProgress(); }));
        SaveProgress();
        co_return;
    }
    if (!_isTrackProgressActive) {
        Log.Error("Player Progress is disabled in GM. Please enable it.");
        // With tracking off in the game settings nothing is kept: running steps, finished results
        // and their stored copies all go, so a later StopProgress for a step that was running
        // finds no entry.
        _waitingToBeSentProgressList.clear();
        _nonFinalizedProgressDictionary.Clear();
        _finalizedPlayerProgressDictionary.Clear();
        DeleteProgress();
        co_return;
    }

    // {"ProgressList":[...]} -> [...]
    const std::string member = "\"ProgressList\":";
    // Erasing the member name leaves {[...]}, and dropping the first and last character then
    // leaves the bare array. The size check keeps `size() - 2` from wrapping around on very short
    // text.
    for (size_t at = text.find(member); at != std::string::npos; at = text.find(member, at))
        text.erase(at, member.size());
    const std::string progress = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();

    Engine::HttpForm form = CobGm::CreateRequest();
    form.AddField("playerId", CobGm::PlayerId()).AddField("progress", progress);
    TrackerAnswer answer;
    co_yield TrackerRequest::Exchange({.Path = "updatePlayerProgress",
                                       .TimeoutSeconds = UploadTimeoutSeconds,
                                       .Envelope = EnvelopeCheck::Always,
                                       .Log = &Log,
                                       .SendingLine = "Sending UpdatePlayerProgress request"},
                                      form, answer);

    const Engine::HttpResponse& response = answer.Response();
    const CobaltUtils::JsonObject* object = answer.Envelope.TryGetObject();
    // Retried only when the answer holds no JSON object or the tracker returned -1. Any other code
    // settles the upload, even with a status other than 200: a 500 whose object carries code 0 is
    // logged and its results are dropped, not sent again.
    const bool retry = !object || IsMinusOne(object->Find("ServerReturnCode"));
    const std::string rejected = fmt::format("UpdatePlayerProgress REJECTED! responseCode: {0} errorCode: {1}",
                                             response.StatusCode, Engine::Excerpt(response.Body));
    if (retry) {
        Log.Error(rejected);
        SaveProgress();
        TrackerRequest::RetryLater(Guarded([this] { SendFinalizedProgress(); }), std::string(RetryCoroutineKey), true);
    } else {
        if (response.StatusCode != 200) Log.Error(rejected);
        // Must come before the waiting results are merged in. At this point the dictionary holds
        // just what was sent; clearing it later would lose results the tracker never received.
        _finalizedPlayerProgressDictionary.Clear();
        DeleteProgress();
    }
    for (const PlayerProgress& waiting : _waitingToBeSentProgressList) {
        Log.Debug("Adding Waiting Progress: " + waiting.Key() + " to Finalized Dictionary");
        AddProgressToFinalizedDictionary(waiting);
    }
    const bool hadWaiting = !_waitingToBeSentProgressList.empty();
    // Emptied before saving, since SaveProgress adds the waiting list to the dictionary: a run
    // already merged above would be stored with count 2 instead of 1.
    _waitingToBeSentProgressList.clear();
    if (hadWaiting) SaveProgress();
    if (!retry && _finalizedPlayerProgressDictionary.Count() > 0) {
        // Put off by a step because this routine still holds the send key, under which a new
        // upload would be refused. After a failure no flush is needed, as the planned retry takes
        // these results along.
        CoroutineController::DoAfterFixedStep(Guarded([this] { SendProgress(); }));
    }
}

// ---- store

void CobGmPlayerProgress::SaveProgress() {
    // Everything still to be sent: the finalized results and those waiting for the upload in flight.
    ProgressDictionary pending = _finalizedPlayerProgressDictionary;
    // Merged into a copy, so in memory the results being sent stay apart from those waiting while
    // the store holds both. One run in each with the same key is stored as a single record with
    // count 2.
    for (const PlayerProgress& waiting : _waitingToBeSentProgressList) Merge(pending, waiting);
    Preferences& prefs = Preferences::Instance();
    prefs.SetString(PlayerProgressKey, Engine::ToJson(pending));
    prefs.Save();
}

void CobGmPlayerProgress::SaveNonFinalizedProgress() {
    // Called on each step before the dictionary is turned into text, so that the stored text
    // includes what SaveDuration records.
    for (auto& [name, progress] : _nonFinalizedProgressDictionary) progress.SaveDuration();
    Preferences& prefs = Preferences::Instance();
    prefs.SetString(NonFinalizedPlayerProgressKey, Engine::ToJson(_nonFinalizedProgressDictionary));
    prefs.Save();
}

void CobGmPlayerProgress::DeleteProgress() {
    Preferences& prefs = Preferences::Instance();
    if (prefs.HasKey(PlayerProgressKey)) prefs.DeleteKey(PlayerProgressKey);
    if (_isPersistent && prefs.HasKey(NonFinalizedPlayerProgressKey)) prefs.DeleteKey(NonFinalizedPlayerProgressKey);
    prefs.Save();
}

}  // namespace CobaltGM
