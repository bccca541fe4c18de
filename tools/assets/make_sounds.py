#!/usr/bin/env python3
"""Synthesises the game's sounds as WAV files under assets/Audio/ (mono, 16-bit, 22050 Hz).

Only the standard library: each sound is a few sines, noise from a seeded generator and an
envelope, so running it again writes the same bytes. Run it after changing a sound:

    python3 tools/assets/make_sounds.py

The file name is the sound's name in the game (Audio::Play("Clash")).
"""

import math
import os
import random
import struct
import wave

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "Audio")
RATE = 22050
SEED = 15


def samples(seconds):
    return range(int(seconds * RATE))


def lowpass(signal, cutoff_of):
    """One-pole low-pass whose cutoff (Hz) may change along the sound: cutoff_of(i)."""
    out, y = [], 0.0
    for i, x in enumerate(signal):
        a = 1.0 - math.exp(-2.0 * math.pi * cutoff_of(i) / RATE)
        y += a * (x - y)
        out.append(y)
    return out


def noise(rng, seconds):
    return [rng.uniform(-1.0, 1.0) for _ in samples(seconds)]


def fade(signal, attack=0.004, release=0.01):
    """Short ramps at both ends, so no sound starts or stops with a click."""
    n, a, r = len(signal), int(attack * RATE), int(release * RATE)
    return [x * min(1.0, i / a if a else 1.0, (n - 1 - i) / r if r else 1.0) for i, x in enumerate(signal)]


def tone(freq, seconds, decay, harmonics=((1, 1.0),)):
    return [sum(w * math.sin(2 * math.pi * freq * h * i / RATE) for h, w in harmonics) * math.exp(-decay * i / RATE)
            for i in samples(seconds)]


def mix(*signals):
    n = max(len(s) for s in signals)
    return [sum(s[i] for s in signals if i < len(s)) for i in range(n)]


def scaled(signal, gain):
    return [x * gain for x in signal]


def sequence(notes, note_seconds, decay, gap=0.0):
    out = []
    for k, freq in enumerate(notes):
        start = int(k * (note_seconds + gap) * RATE)
        last = k == len(notes) - 1
        note = fade(tone(freq, note_seconds * (2.5 if last else 1.0), decay, ((1, 1.0), (2, 0.3), (3, 0.1))))
        out.extend([0.0] * (start + len(note) - len(out)))
        for i, x in enumerate(note):
            out[start + i] += x
    return out


def swipe(rng):
    # A whoosh: noise through a low-pass that opens and closes, under a swell.
    length = 0.2
    n = len(samples(length))
    env = [math.sin(math.pi * i / n) ** 2 for i in range(n)]
    air = lowpass(noise(rng, length), lambda i: 300 + 2600 * math.sin(math.pi * i / n))
    return [3.0 * a * e for a, e in zip(air, env)]


def clash(rng):
    # Steel on steel: inharmonic partials that ring, over a bright burst.
    ring = mix(*(tone(f, 0.4, d) for f, d in ((1870, 9), (2513, 11), (3347, 14), (4631, 18), (6012, 24))))
    burst = [x * math.exp(-60 * i / RATE) for i, x in enumerate(noise(rng, 0.05))]
    return mix(scaled(ring, 0.25), scaled(burst, 0.8))


def cut(rng):
    # A slash through cloth: a short dark noise burst and a low thump.
    length = 0.16
    slash = [x * math.exp(-28 * i / RATE) for i, x in enumerate(lowpass(noise(rng, length), lambda i: 1800))]
    thump = tone(110, length, 30)
    return mix(scaled(slash, 2.2), scaled(thump, 0.5))


def body_fall(rng):
    # A body on the ground: a falling low sine and rumbling noise.
    length = 0.32
    thud = [math.sin(2 * math.pi * (80 * i / RATE - 40 * (i / RATE) ** 2)) * math.exp(-14 * i / RATE) for i in samples(length)]
    dust = [x * math.exp(-18 * i / RATE) for i, x in enumerate(lowpass(noise(rng, length), lambda i: 400))]
    return mix(scaled(thud, 0.9), scaled(dust, 1.6))


def coin(rng):
    return sequence([1319, 1976], 0.06, 25)


def counter_tick(rng):
    return [x * math.exp(-180 * i / RATE) for i, x in enumerate(tone(2200, 0.03, 0))]


def victory(rng):
    return scaled(sequence([523, 659, 784, 1047], 0.11, 6), 0.5)


def defeat(rng):
    return scaled(sequence([392, 311, 262], 0.18, 4, gap=0.02), 0.5)


def button(rng):
    return tone(880, 0.06, 50, ((1, 1.0), (2, 0.2)))


SOUNDS = {
    "Swipe": swipe,
    "Clash": clash,
    "Cut": cut,
    "BodyFall": body_fall,
    "Coin": coin,
    "CounterTick": counter_tick,
    "Victory": victory,
    "Defeat": defeat,
    "Button": button,
}


def write_wav(path, signal):
    peak = max(1e-9, max(abs(x) for x in signal))
    gain = 0.89 / peak  # every sound peaks at -1 dB; the game sets loudness per play
    frames = b"".join(struct.pack("<h", int(round(32767 * x * gain))) for x in fade(signal))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


def main():
    os.makedirs(OUT, exist_ok=True)
    total = 0
    for name, make in SOUNDS.items():
        path = os.path.join(OUT, name + ".wav")
        write_wav(path, make(random.Random(f"{SEED}:{name}")))
        total += os.path.getsize(path)
    print(f"wrote {len(SOUNDS)} sounds, {total} bytes, to {os.path.normpath(OUT)}")


if __name__ == "__main__":
    main()
