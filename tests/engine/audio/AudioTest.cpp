// The audio service: the mixer's sums, the sounds read from the assets, the recording sink, the
// settings, and the output device on SDL's dummy driver and with none at all.

#include "engine/audio/Audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "tests/helpers/TestFolder.h"

namespace Audio = Engine::Audio;

namespace {
// Builds a sound whose samples are all equal, so each mixed sample shows directly which voices
// added to it.
Audio::Sound Constant(int16_t value, size_t count) {
    return Audio::Sound{"Constant", std::vector<int16_t>(count, value)};
}
}  // namespace

TEST(AudioMixer, SumsTheVoicesAtTheirVolumesSaturatesAndFreesAVoiceAtItsSoundsEnd) {
    const Audio::Sound quiet = Constant(1000, 3);
    const Audio::Sound loud = Constant(30000, 5);
    Audio::Mixer mixer;
    mixer.Start(quiet, 0.5f);
    mixer.Start(loud, 1.0f);
    // The buffer starts at 7 so that a mix added onto old contents would show: 30507 instead of
    // 30500.
    std::vector<int16_t> out(4, 7);
    mixer.Mix(out, 1.0f);
    // 500 + 30000 for the three samples of the quiet sound, then the loud one alone.
    EXPECT_EQ(out, (std::vector<int16_t>{30500, 30500, 30500, 30000}));
    EXPECT_EQ(mixer.Playing(), 1u) << "the quiet sound ended inside the block";

    // The first loud voice has played 4 of its 5 samples, so it overlaps the new one for one
    // sample only: 30000 + 30000 = 60000, clipped to 32767, then 30000 alone.
    mixer.Start(loud, 1.0f);
    mixer.Mix(out, 1.0f);
    EXPECT_EQ(out, (std::vector<int16_t>{32767, 30000, 30000, 30000})) << "clipped, never wrapped round";
    // One sample of the second loud voice is left: 30000 x 0.5 = 15000. The rest of the block must
    // be written as zeros, and the mixer is empty afterwards.
    mixer.Mix(out, 0.5f);
    EXPECT_EQ(out, (std::vector<int16_t>{15000, 0, 0, 0})) << "the master volume scales every voice";
    EXPECT_EQ(mixer.Playing(), 0u);
}

TEST(AudioMixer, AFullMixerGivesTheNewSoundTheVoiceNearestItsEnd) {
    const Audio::Sound longSound = Constant(1, 100);
    const Audio::Sound shortSound = Constant(2, 10);
    const Audio::Sound marker = Constant(1000, 1);
    Audio::Mixer mixer;
    // Fills all voices but one, leaving the last for the short sound, which then has the fewest
    // samples left to play.
    for (size_t i = 0; i + 1 < Audio::Mixer::MaxVoices; ++i) mixer.Start(longSound, 1.0f);
    mixer.Start(shortSound, 1.0f);
    mixer.Start(marker, 1.0f);  // takes the short sound's voice
    EXPECT_EQ(mixer.Playing(), Audio::Mixer::MaxVoices);
    std::vector<int16_t> out(2);
    mixer.Mix(out, 1.0f);
    // The marker gives 1000 and each surviving long sound 1. The short sound would have added 2.
    EXPECT_EQ(out[0], static_cast<int16_t>(1000 + (Audio::Mixer::MaxVoices - 1)));
    // The marker is one sample long, so only the long sounds remain. Had one of them lost its
    // voice instead, the sum would be (MaxVoices - 2) + 2 = MaxVoices.
    EXPECT_EQ(out[1], static_cast<int16_t>(Audio::Mixer::MaxVoices - 1)) << "the short sound no longer plays";
}

class AudioServiceTest : public ::testing::Test {
protected:
    // Points the resources back at the real assets before the temporary folder is deleted, so the
    // root is not left on a folder that is gone. Tests that made no folder leave `_dir` empty and
    // nothing is removed.
    void TearDown() override {
        Engine::Resources::SetRoot(PARRY_ASSETS_DIR);
        if (!_dir.empty()) std::filesystem::remove_all(_dir);
    }
    // GoogleTest builds a new fixture for each test, so each starts with its own runtime. It is
    // destroyed after TearDown has run.
    Engine::Runtime runtime;
    std::filesystem::path _dir;
};

TEST_F(AudioServiceTest, TheGamesSoundsLoadShortMonoAndSmall) {
    std::string problem;
    ASSERT_TRUE(Audio::LoadSounds("Audio", problem)) << problem;
    uintmax_t bytes = 0;
    for (const char* name :
         {"Swipe", "Clash", "Cut", "BodyFall", "Coin", "CounterTick", "Victory", "Defeat", "Button"}) {
        const Audio::Sound* sound = Audio::Find(name);
        // Must be an ASSERT: the lines below dereference the pointer.
        ASSERT_NE(sound, nullptr) << name;
        EXPECT_GT(sound->Seconds(), 0.01) << name;
        EXPECT_LT(sound->Seconds(), 1.0) << name;
        // Adds up the file sizes on disk, not the decoded samples; the limit is 204800 bytes for
        // all nine together.
        bytes += std::filesystem::file_size(Engine::Resources::Root() / "Audio" / (std::string(name) + ".wav"));
    }
    EXPECT_LT(bytes, 200u * 1024u) << "the sounds stay small";
}

TEST_F(AudioServiceTest, ABrokenOrMissingSoundIsAProblemNamingTheFileAndTheFix) {
    // Kept in the fixture so that TearDown removes the folder even when an assertion fails.
    _dir = TestHelpers::FreshTestFolder("parry-audio");
    std::filesystem::create_directories(_dir / "Audio");
    std::ofstream(_dir / "Audio" / "Clash.wav") << "RIFF\x04\0\0\0WAVEjunk";
    Engine::Resources::SetRoot(_dir);
    std::string problem;
    EXPECT_FALSE(Audio::LoadSounds("Audio", problem));
    EXPECT_NE(problem.find("Clash.wav"), std::string::npos) << problem;
    EXPECT_NE(problem.find("make_sounds.py"), std::string::npos) << problem;
    // Cleared so that the next check cannot pass on text left from the first failure.
    problem.clear();
    EXPECT_FALSE(Audio::LoadSounds("NoSuchFolder", problem));
    EXPECT_NE(problem.find("NoSuchFolder"), std::string::npos) << problem;

    Engine::LogCapture log;
    // Two different names are played, yet only one warning is expected in total, and neither play
    // may take a voice.
    Audio::Play("Clash");
    Audio::Play("Cut");
    EXPECT_EQ(log.Count(Engine::LogSeverity::Warning), 1u) << "a missing sound is told once, and plays nothing";
    EXPECT_EQ(Audio::CurrentMixer().Playing(), 0u);
}

TEST_F(AudioServiceTest, TheSinkRecordsEveryPlayMutedOrNotAndTheSettingsSetTheGain) {
    std::string problem;
    ASSERT_TRUE(Audio::LoadSounds("Audio", problem)) << problem;
    Audio::Play("Coin");  // before recording: not recorded
    Audio::StartRecording();
    Audio::Play("Clash", 0.5f);
    // Muting brings the output gain to 0 but does not stop plays: "Cut" is still recorded and
    // still takes a voice.
    Audio::SetMuted(true);
    Audio::Play("Cut");
    EXPECT_EQ(Audio::Recorded(), (std::vector<std::string_view>{"Clash", "Cut"}));
    EXPECT_EQ(Audio::OutputGain(), 0.0f);
    Audio::SetMuted(false);
    Audio::SetMasterVolume(2.0f);
    EXPECT_EQ(Audio::OutputGain(), 1.0f) << "clamped to 1";
    Audio::SetMasterVolume(0.25f);
    EXPECT_EQ(Audio::OutputGain(), 0.25f);
    // "Coin", "Clash" and "Cut" each hold a voice, the unrecorded and the muted one included. No
    // frame has run here, so none of them has been played to its end.
    EXPECT_EQ(Audio::CurrentMixer().Playing(), 3u);
}

TEST_F(AudioServiceTest, TheDummyDriverTakesTheMixedFramesAndNoDriverPlaysSilent) {
    std::string problem;
    ASSERT_TRUE(Audio::LoadSounds("Audio", problem)) << problem;
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the text getenv returned. Afterwards `before` only
    // tells whether the variable existed.
    const std::string saved = before ? before : "";
    {
        // Set before the output is constructed, because SDL reads the variable when it picks its
        // audio driver.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        Audio::AudioOutput output;
        ASSERT_TRUE(output.IsOpen()) << output.Description();
        EXPECT_EQ(output.Description(), "dummy");
        runtime.AddSystem(output);
        Audio::Play("Clash");
        runtime.RunFrames(3);
        // The queue is filled to about QueueSeconds plus a frame, and topped up as it drains.
        EXPECT_GE(output.SamplesQueued(), static_cast<uint64_t>(Audio::AudioOutput::QueueSeconds * Audio::MixRate));
    }
    {
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        // The capture has to exist before the output, as the line about silence is logged while
        // the output is constructed.
        Engine::LogCapture log;
        Audio::AudioOutput output;
        EXPECT_FALSE(output.IsOpen());
        EXPECT_EQ(log.Count(Engine::LogSeverity::Info), 1u) << "one line says the game plays silent";
        runtime.AddSystem(output);
        Audio::Play("Clash");
        runtime.RunFrames(3);
        // With no device the frames still run and a sound can still be played, but nothing is
        // queued.
        EXPECT_EQ(output.SamplesQueued(), 0u);
    }
    // A variable that was absent is unset again, not set to an empty text, so later tests see the
    // environment as it was.
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}
