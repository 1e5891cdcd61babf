#!/bin/sh
# gauge-host.exe as a user runs it: a script from standard input, help, and a
# refused module. Arguments: the Wine wrapper, the program, the test modules.
wine_run=$1 program=$2 modules=$3
failures=0
check() {  # check RULE EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1"; echo "  expected: $2"; echo "  actual:   $3"
    failures=$((failures + 1))
  fi
}
out=$(printf 'install\nset 0x17 0x12345\nupdate\nprint texts\n' |
      "$wine_run" "$program" run "$modules/probe.gau" - 2>&1 | tr -d '\r' | head -1)
check "a script from standard input runs" 'text 2 "012345"' "$out"

"$wine_run" "$program" --help >/dev/null 2>&1
check "--help succeeds" 0 $?

err=$("$wine_run" "$program" run "$modules/no_import_table.gau" - </dev/null 2>&1 >/dev/null | tr -d '\r')
status=$?
check "a faulty module is refused in one line" \
  "gauge-host: $modules/no_import_table.gau: no export \"ImportTable\"" "$err"
printf '' | "$wine_run" "$program" run "$modules/no_import_table.gau" - >/dev/null 2>&1
check "a refused module fails the run" 1 $?

printf 'install\nset 0x130 5\nupdate\n' | "$wine_run" "$program" run "$modules/probe.gau" - >/dev/null 2>&1
check "an overrun fails the run" 1 $?

printf 'install\nbogus\n' | "$wine_run" "$program" run "$modules/probe.gau" - >/dev/null 2>&1
check "a refused line fails the run" 1 $?

[ $failures -eq 0 ] && echo "6 passed, 0 failed" && exit 0
echo "$failures failed"; exit 1
