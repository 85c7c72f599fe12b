#!/usr/bin/env python3
"""Makes the opening and closing sounds of the modeller: startsounds.py <folder>.

Writes open1.wav and open2.wav (the start, by the day) and close1.wav and close2.wav (the end,
by the day) as 16-bit mono PCM at 22050 Hz, as Hit.wav and Warp.wav are. Each is a short chime
of soft bell-like notes: rising at the start, falling at the end, the second of each pair in
another key, so that the two days sound different. The end plays out before the program goes,
so the closing chimes are the shorter. Only the standard library is used, and nothing random,
so the files come out the same on any machine.
"""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050


def note(frequency, start, length, level):
    """One bell-like note: a quick rise, a long fall, a quieter octave above for the shimmer."""
    def sample(t):
        t -= start
        if t < 0 or t >= length:
            return 0.0
        rise = min(1.0, t / 0.012)
        fall = math.exp(-4.5 * t / length)
        tail = min(1.0, (length - t) / 0.03)
        tone = (math.sin(2 * math.pi * frequency * t) +
                0.35 * math.sin(2 * math.pi * 2 * frequency * t) * math.exp(-6 * t / length))
        return level * rise * fall * tail * tone
    return sample


def chime(frequencies, step, length, seconds):
    notes = [note(f, i * step, length, 0.42) for i, f in enumerate(frequencies)]
    frames = int(seconds * RATE)
    out = bytearray()
    for n in range(frames):
        t = n / RATE
        value = sum(play(t) for play in notes)
        # The last 20 ms fade out, so that the file ends on silence.
        value *= min(1.0, (frames - n) / (0.02 * RATE))
        out += struct.pack('<h', max(-32767, min(32767, round(value * 32767))))
    return bytes(out)


C5, D5, E5, F5, G5, A5, C6 = 523.25, 587.33, 659.26, 698.46, 783.99, 880.00, 1046.50
F4, A4, G4 = 349.23, 440.00, 392.00

SOUNDS = {
    'open1.wav': chime([C5, E5, G5, C6], 0.14, 0.70, 1.15),
    'open2.wav': chime([F4, A4, C5, F5], 0.14, 0.70, 1.15),
    'close1.wav': chime([G5, E5, C5], 0.12, 0.50, 0.80),
    'close2.wav': chime([C5, A4, F4], 0.12, 0.50, 0.80),
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.splitlines()[0])
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, frames in SOUNDS.items():
        with wave.open(str(folder / name), 'wb') as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(frames)


if __name__ == '__main__':
    main()
