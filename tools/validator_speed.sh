#!/bin/sh
# validator_speed.sh WINE_RUN OLD.exe NEW.exe STEPS MODULE.gau...
# The validator's fuzz steps per second of two builds of gauge-host, side by
# side in one run: for each module each build validates it once with one
# fuzz step and once with STEPS, alternating, with the same seed and few
# lifecycle cycles; the difference of the two wall times is the fuzzing's.
set -eu
run=$1 old=$2 new=$3 steps=$4
shift 4
seconds() {  # seconds EXE STEPS MODULE
  start=$(date +%s.%N)
  "$run" "$1" validate --seed 7 --cycles 20 --steps "$2" "$3" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
echo "| module | before, steps/s | after, steps/s | after / before |"
echo "|---|---:|---:|---:|"
for module in "$@"; do
  old_base=$(seconds "$old" 1 "$module")
  new_base=$(seconds "$new" 1 "$module")
  old_run=$(seconds "$old" "$steps" "$module")
  new_run=$(seconds "$new" "$steps" "$module")
  old_rate=$(echo "$steps / ($old_run - $old_base)" | bc -l)
  new_rate=$(echo "$steps / ($new_run - $new_base)" | bc -l)
  printf '| %s | %.0f | %.0f | %.2fx |\n' "$(basename "$module")" "$old_rate" "$new_rate" \
    "$(echo "$new_rate / $old_rate" | bc -l)"
done
