#!/bin/sh
# validate_test.sh faults WINE_RUN GAUGE_HOST MODULE_DIR
#   each test module fails exactly the check meant for its fault, the clean
#   one none, and a crash replays at the same step from its seed
# validate_test.sh replay WINE_RUN GAUGE_HOST MODULE_DIR DIST_DIR
#   a seeded run is byte-identical when repeated, and another seed differs
set -u
mode=$1 run=$2 host=$3 dir=$4
status=0

# The checks a run failed, from its "MODULE: CHECK: ..." lines (a warning
# is no failed check).
failed_checks() {
  printf '%s\n' "$1" | tr -d '\r' | grep -v '^[^:]*\.gau: warning: ' |
    sed -n 's/^[^:]*\.gau: \([a-z-]*\): .*$/\1/p' | sort -u |
    tr '\n' ' ' | sed 's/ $//'
}

if [ "$mode" = faults ]; then
  for case in "clean:" "header_offset:header-refs" "text_overrun:text-guard" \
              "no_end_of_list:mouse-list" "crash:crash" "handle_leak:handles" \
              "sound_leak:com heap"; do
    name=${case%%:*} want=${case#*:}
    out=$("$run" "$host" validate --seed 11 --steps 3000 --cycles 300 "$dir/$name.gau" 2>&1 | tr -d '\r')
    got=$(failed_checks "$out")
    if [ "$got" != "$want" ]; then
      echo "FAIL $name: expected the failed checks [$want], got [$got]"
      printf '%s\n' "$out"
      status=1
    else
      echo "ok   $name: [$want]"
    fi
    if [ -z "$want" ] && ! printf '%s\n' "$out" | grep -q '^19 passed, 0 failed$'; then
      echo "FAIL $name: the clean gauge did not pass all 19 checks"
      printf '%s\n' "$out"
      status=1
    fi
  done
  # The crash line names the step; the same seed finds it at the same step.
  first=$("$run" "$host" validate --seed 11 --steps 3000 --cycles 300 "$dir/crash.gau" | grep ': crash: ')
  again=$("$run" "$host" validate --seed 11 --steps 3000 --cycles 300 "$dir/crash.gau" | grep ': crash: ')
  case "$first" in
    *" at fuzz step "*" (seed 11)"*) ;;
    *) echo "FAIL the crash line does not name the fuzz step: $first"; status=1 ;;
  esac
  if [ "$first" != "$again" ]; then
    echo "FAIL the crash did not replay from its seed:"; echo "  $first"; echo "  $again"; status=1
  fi
  exit $status
fi

dist=$5
modules="$dist/Kor.Freq2-QX40.gau $dist/orv_jetstarter.gau $dist/KELFUEL.gau"
# Everything but the process's resource counts, which belong to the process
# (its environment, its handles) rather than to the seeded run.
run_seed() {
  "$run" "$host" validate --verbose --seed "$1" --steps 5000 --cycles 50 $modules | tr -d '\r' |
    grep -v ': lifecycle counters: '
}
one=$(run_seed 99)
two=$(run_seed 99)
other=$(run_seed 100)
if [ "$one" != "$two" ]; then
  echo "FAIL two runs with seed 99 differ:"
  printf '%s\n' "$one" > /tmp/validate_one.$$; printf '%s\n' "$two" > /tmp/validate_two.$$
  diff /tmp/validate_one.$$ /tmp/validate_two.$$; rm -f /tmp/validate_one.$$ /tmp/validate_two.$$
  status=1
fi
digests() { printf '%s\n' "$1" | grep 'fuzz digest'; }
if [ "$(digests "$one" | wc -l)" -ne 3 ]; then
  echo "FAIL expected a fuzz digest for each of the three modules"; printf '%s\n' "$one"; status=1
fi
if [ "$(digests "$one")" = "$(digests "$other")" ]; then
  echo "FAIL seeds 99 and 100 drove the same fuzz run"; status=1
fi
[ $status -eq 0 ] && echo "ok   seed 99 repeated byte for byte; seed 100 took another run"
exit $status
