# Sourced by the host's shell tests, after `set -u`:
#   . "$(dirname "$0")/RELATIVE/host/tests/cases.sh"

# start_cases DIR: DIR made anew and empty; no case has failed yet.
start_cases() {
  rm -rf "$1"
  mkdir -p "$1"
  failures=0
}

# fail WORDS...: says a case failed and counts it in $failures.
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# wait_for SECONDS COMMAND...: tries COMMAND ten times a second until it
# succeeds; false if SECONDS pass first.
wait_for() {
  seconds=$1
  shift
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ $tries -le $((seconds * 10)) ] || return 1
    sleep 0.1
  done
}

# gone PID: the process PID has ended.
gone() { ! kill -0 "$1" 2>/dev/null; }
