#!/usr/bin/env bash
# Two processes, one database: concurrent adds lose nothing, a process killed while writing
# leaves a sound file with every committed row, and a write lock held elsewhere past the
# wait gets its message while the program goes on.
# Usage: concurrency.sh path/to/tarvo
source "$(dirname "$0")/lib.sh"
# The system's own interpreter: it starts much faster than a version manager's shim.
py=/usr/bin/python3
[[ -x $py ]] || py=python3

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# adds PREFIX N: the answers that add N web addresses named PREFIX-1 … PREFIX-N.
adds() {
  local i
  for ((i = 1; i <= $2; i++)); do printf '0001\n100\n%s-%d\nhttp://%s/%d\n' "$1" "$i" "$1" "$i"; done
}
# names PREFIX: the names of the rows whose name starts with PREFIX-, in id order.
names() { "$py" -c 'import sqlite3, sys
for (n,) in sqlite3.connect("my.db3").execute("select urlname from urllist where urlname like ? order by id", (sys.argv[1] + "-%",)): print(n)' "$1"; }
# Every row written by adds has the path that belongs to its name, and nulls in the other columns.
rows_whole() {
  "$py" -c 'import sqlite3
bad = [r for r in sqlite3.connect("my.db3").execute("select * from urllist")
       if r[2] != "http://%s/%s" % tuple(r[1].rsplit("-", 1)) or r[3] is not None or r[4] is not None]
print(len(bad))'
}
integrity() { "$py" -c 'import sqlite3; print(sqlite3.connect("my.db3").execute("pragma integrity_check").fetchone()[0])'; }
# program_below PID: the pid of the program among PID and its descendants.
program_below() {
  local p child
  for p in "$1" $(pgrep -P "$1"); do
    if [[ $(readlink "/proc/$p/exe" 2>/dev/null) == "$TARVO" ]]; then echo "$p"; return; fi
  done
  for child in $(pgrep -P "$1"); do program_below "$child"; done
}
prompts_at_least() { (($(grep -o '请输入要使用的功能:' "$2" | wc -l) >= $1)); }
run_bg() {  # run_bg INPUT OUTPUT: starts the program in the background; its pid is in $!
  timeout 120 "$FAST_CLOCK" '+0 x50' "$TARVO" < "$1" > "$2" 2>&1 &
}

# --- two instances adding 200 each at the same time ---
# On the real clock: what is tested is the 5-second wait for the other's lock, and a sped-up
# clock would shrink it to a tenth of a second while the other process works at real speed.
adds a 200 > in_a
adds b 200 > in_b
timeout 120 "$TARVO" < in_a > out_a 2>&1 &
pid_a=$!
timeout 120 "$TARVO" < in_b > out_b 2>&1 &
pid_b=$!
wait "$pid_a" || fail "the first instance ended with status $?"
wait "$pid_b" || fail "the second instance ended with status $?"
expect_equal "$(names a)" "$(seq -f 'a-%g' 200)" "rows of the first instance, in its order"
expect_equal "$(names b)" "$(seq -f 'b-%g' 200)" "rows of the second instance, in its order"
expect_equal "$(grep -c 失败 out_a out_b | paste -sd' ')" "out_a:0 out_b:0" "failures reported"
expect_equal "$(rows_whole)" 0 "rows whose values do not belong together"

# --- killed with SIGKILL in the middle of writing, five times over ---
for round in 1 2 3 4 5; do
  adds "k$round" 3000 > in_k
  run_bg in_k out_k
  pid=$!
  # The kill lands after a different number of adds each round: once that many menu prompts are
  # out, however fast or slow the machine runs the program.
  after=$((RANDOM % 400 + 50))
  wait_until "round $round: $after menu prompts" prompts_at_least "$after" out_k
  # The program runs below timeout: kill the program itself.
  victim=$(program_below "$pid")
  [[ -n $victim ]] || fail "round $round: the program had ended before the kill"
  kill -KILL "$victim" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # libfaketime removes its shared clock state when the program ends, but not after SIGKILL.
  rm -f "/dev/shm/sem.faketime_sem_$victim" "/dev/shm/faketime_shm_$victim"
  expect_equal "$(integrity)" ok "integrity after kill $round"
  # Every add whose menu prompt followed it was committed; the add in progress may or may not be.
  prompts=$(grep -o '请输入要使用的功能:' out_k | wc -l)
  mapfile -t got < <(names "k$round")
  n=${#got[@]}
  ((n >= prompts - 1 && n <= prompts)) || fail "round $round: $n rows kept, $prompts menu prompts shown"
  expect_equal "$(printf '%s\n' "${got[@]}")" "$(seq -f "k$round-%g" "$n")" "round $round rows are the first $n adds, in order"
  ((n < 3000)) || fail "round $round: the kill came after all the adds"
done
expect_equal "$(names a | wc -l) $(names b | wc -l)" "200 200" "earlier rows after the kills"
expect_equal "$(rows_whole)" 0 "rows whose values do not belong together after the kills"

# --- a third process holds the write lock past the wait ---
"$py" -c 'import os, sqlite3, time
con = sqlite3.connect("my.db3", isolation_level=None)
con.execute("begin immediate")
open("locked", "w").close()
while not os.path.exists("release"): time.sleep(0.02)
con.execute("rollback")' &
holder=$!
wait_until "the lock holder" test -e locked
mkfifo feed
timeout 120 "$FAST_CLOCK" '+0 x50' "$TARVO" < feed > out_lock 2>&1 &
pid=$!
exec 3> feed
printf '0001\n100\nduring\nhttp://during\n' >&3
message="新增失败：数据库文件 my.db3 正被其他程序占用，等待5秒后仍未释放"
wait_until "the lock message" grep -qF "$message" out_lock
# The lock is still held here: the program gave up on it by itself.
kill -0 "$holder" 2>/dev/null || fail "the lock holder ended early"
touch release
wait "$holder"
printf '0001\n100\nafter\nhttp://after\n0001\nx\n9999\n' >&3
exec 3>&-
wait "$pid" || fail "the program ended with status $? after the lock"
expect_equal "$(grep -cF "$message" out_lock)" 1 "lock messages"
expect_equal "$(grep -c '^[0-9]*\.after$' out_lock)" 1 "the add after the lock listed"
expect_equal "$("$py" -c 'import sqlite3
for (n,) in sqlite3.connect("my.db3").execute("select urlname from urllist where urlname in (?, ?)", ("during", "after")): print(n)')" after "rows from the add under the lock and the one after it"

finish
