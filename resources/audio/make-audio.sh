#!/usr/bin/env bash
# Makes the trainer's own cue sounds (resources/Sound) and background melodies (resources/Music)
# with espeak-ng, sox and lame. The results are kept in the repository; run this again only to
# change them.
#   Sound/*.wav  spoken cues and a short tone, PCM 16-bit mono 22050 Hz, each ending in 150 ms
#                of silence (QSoundEffect cuts off the last few tens of milliseconds)
#   Music/N.mp3  three calm melodies of about a minute
set -euo pipefail
res="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$res/Sound" "$res/Music"

# ---- cues ----
cue() { # name text
  espeak-ng -v en-us -s 150 -w "$work/speech.wav" "$2"
  sox "$work/speech.wav" -r 22050 -c 1 -b 16 "$res/Sound/$1.wav" norm -3 pad 0.05 0.15
}
cue "Ready to Start" "Ready to start"
cue "Task1" "Task one"
cue "Start speaking" "Start speaking"
cue "Task2" "Task two"
cue "Task3" "Task three"
# Recording-on signal: two short rising tones.
sox -n -r 22050 -c 1 -b 16 "$work/t1.wav" synth 0.12 sine 660 fade q 0.01 0.12 0.03 vol 0.5
sox -n -r 22050 -c 1 -b 16 "$work/t2.wav" synth 0.18 sine 880 fade q 0.01 0.18 0.05 vol 0.5
sox -n -r 22050 -c 1 -b 16 "$work/gap.wav" trim 0 0.05
sox "$work/t1.wav" "$work/gap.wav" "$work/t2.wav" "$res/Sound/RecOnSound.wav" pad 0 0.15
# Time left in an answer: one soft low tone at 30 s, two at 10 s; a short high tone answers the
# student's question for the time left (F2). Quieter than the recording-on signal.
timecues() {
  sox -n -r 22050 -c 1 -b 16 "$work/low.wav" synth 0.2 sine 440 fade q 0.02 0.2 0.08 vol 0.3
  sox -n -r 22050 -c 1 -b 16 "$work/gap.wav" trim 0 0.12
  sox "$work/low.wav" "$res/Sound/Time30.wav" pad 0 0.15
  sox "$work/low.wav" "$work/gap.wav" "$work/low.wav" "$res/Sound/Time10.wav" pad 0 0.15
  sox -n -r 22050 -c 1 -b 16 "$res/Sound/TimeAsked.wav" synth 0.08 sine 1046 fade q 0.01 0.08 0.03 vol 0.3 pad 0 0.15
}
timecues

# ---- melodies ----
# A melody is a sequence of soft plucked notes over a quiet sustained chord per bar, with a
# gentle reverb. $1 file number, $2 seconds per note, $3 chord roots (one per bar),
# $4 the notes of the tune (repeated until the melody lasts about a minute), $5 pad voice.
melody() {
  local n="$1" step="$2" chords="$3" tune="$4" voice="$5"
  local notes=() i=0 t=0 bar=$(awk "BEGIN{print $step*4}")
  read -r -a notes <<<"$tune"
  local parts=()
  while [ "$(awk "BEGIN{print ($t < 60)}")" = 1 ]; do
    local note="${notes[$((i % ${#notes[@]}))]}"
    sox -n -r 44100 -c 1 -b 16 "$work/n$i.wav" synth "$step" pluck "$note" fade q 0.01 "$step" "$(awk "BEGIN{print $step*0.6}")" vol 0.45
    parts+=("$work/n$i.wav")
    i=$((i + 1))
    t=$(awk "BEGIN{print $t + $step}")
  done
  sox "${parts[@]}" "$work/tune.wav"
  local roots=() c=0 pads=()
  read -r -a roots <<<"$chords"
  t=0
  while [ "$(awk "BEGIN{print ($t < 60)}")" = 1 ]; do
    local r="${roots[$((c % ${#roots[@]}))]}"
    sox -n -r 44100 -c 1 -b 16 "$work/p$c.wav" synth "$bar" "$voice" "$r" "$voice" "$r" "$voice" "$r" \
      remix - fade q 0.6 "$bar" 0.6 vol 0.12
    pads+=("$work/p$c.wav")
    c=$((c + 1))
    t=$(awk "BEGIN{print $t + $bar}")
  done
  sox "${pads[@]}" "$work/pad.wav"
  sox -m "$work/tune.wav" "$work/pad.wav" -c 2 "$work/mix.wav" trim 0 60 reverb 40 fade t 1 60 3 norm -4
  lame --quiet -b 64 "$work/mix.wav" "$res/Music/$n.mp3"
  rm -f "$work"/n*.wav "$work"/p*.wav
}
melody 1 0.75 "C3 A2 F2 G2" "E4 G4 C5 G4 A4 C5 E5 C5 F4 A4 C5 A4 D4 G4 B4 G4" sine
melody 2 0.9 "D3 B2 G2 A2" "F#4 A4 D5 A4 B4 D5 F#4 D5 G4 B4 D5 B4 E4 A4 C#5 A4" triangle
melody 3 0.8 "A2 F2 C3 G2" "C5 E5 A4 E5 A4 C5 F4 C5 E4 G4 C5 G4 D4 G4 B4 G4" sine
echo "made $(ls "$res/Sound" | wc -l) cues and $(ls "$res/Music" | wc -l) melodies"
