#!/usr/bin/env bash
# The cost of kalvo-sound: start-up time to its first answer, and peak resident memory (VmHWM)
# while each device type plays, on a private PulseAudio server with a null sink.
#   helper_footprint.sh KALVO_SOUND [ROUNDS]
set -euo pipefail
helper=${1:?usage: helper_footprint.sh KALVO_SOUND [ROUNDS]}
rounds=${2:-5}
for tool in pulseaudio pactl sox; do
  command -v "$tool" >/dev/null || { echo "needs $tool (pulseaudio, pulseaudio-utils, sox)"; exit 1; }
done
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work HOME=$work PULSE_SERVER=unix:$work/pulse/native
chmod 700 "$work"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --disable-shm=yes --use-pid-file=no \
  -L "module-native-protocol-unix auth-anonymous=1" \
  -L "module-null-sink sink_name=kv_null rate=44100 channels=2" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$work"' EXIT
until pactl info >/dev/null 2>&1; do sleep 0.02; done
pactl set-default-sink kv_null

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 3 sine 440 vol 0.5
sox -n -r 44100 -c 2 -b 16 -t raw "$work/disc.bin" synth 3 sine 440 vol 0.5
printf 'FILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n' >"$work/disc.cue"
# Two notes, one second.
printf 'MThd\0\0\0\6\0\0\0\1\1\340MTrk\0\0\0\26\0\220\74\144\203\140\200\74\100\0\220\103\144\203\140\200\103\100\0\377\57\0' >"$work/song.mid"
export KALVORA_CD_DEVICE=$work/disc.cue

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Start-up: spawn to the first answer.
total=0
for ((r = 0; r < rounds; r++)); do
  coproc H { exec "$helper"; }
  start=$(now_ms)
  echo "STATUS none mode" >&"${H[1]}"
  read -r _ <&"${H[0]}"
  total=$((total + $(now_ms) - start))
  exec {H[1]}>&-
  wait "$H_PID" 2>/dev/null || true
done
echo "start-up to first answer: $((total / rounds)) ms (mean of $rounds)"

peak() {
  local open=$1 play=$2
  coproc H { exec "$helper"; }
  local pid=$H_PID line
  local start
  start=$(now_ms)
  echo "$open" >&"${H[1]}"; read -r line <&"${H[0]}"
  [ "${line%% *}" = OK ] || { echo "open failed: $line"; return; }
  printf "open %d ms, " $(($(now_ms) - start))
  echo "$play" >&"${H[1]}"; read -r line <&"${H[0]}"
  sleep 1.5
  awk '/VmHWM/ { printf "%.1f MiB", $2 / 1024 }' "/proc/$pid/status"
  exec {H[1]}>&-
  wait "$pid" 2>/dev/null || true
}
echo "peak while playing: wave $(peak "OPEN w waveaudio $work/tone.wav" "PLAY w milliseconds 1 -")"
echo "peak while playing: MIDI $(peak "OPEN m sequencer $work/song.mid" "PLAY m song%20pointer 0 -")"
echo "peak while playing: CD $(peak "OPEN cd cdaudio -" "PLAY cd tmsf 1 -")"
