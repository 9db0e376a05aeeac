#!/usr/bin/env bash
# The menu, the system tools and the end of input, on the real binary.
source "$(dirname "$0")/lib.sh"

# A listener for the port probe.
python3 -c 'import socket,sys,time
s=socket.socket(); s.bind(("127.0.0.1",0)); s.listen(8)
print(s.getsockname()[1], flush=True); time.sleep(60)' > port.txt &
listener=$!
wait_until "the listener's port" test -s port.txt
port=$(cat port.txt)

run_tarvo "\n 0001\n\xff\xfe\n0003\n0004\n$port\n0004\n0\n0004\nabc\n0008\n0009\n0010\n9999\n0008\n"
kill "$listener" 2>/dev/null || true
expect_equal "$STATUS" 0 "exit status after 9999"
expect_contains $'\e[92m加载中...请稍候\e[0m'
expect_contains $'\e[H\e[2J\e[3J\e[92m■■■■■■■■■■■■■■■■■■■■■■■■\e[0m\n0001.打开快捷网址\n'
expect_contains $'\e[93m9999.退出程序[1.6功能]\e[0m'
expect_equal "$(grep -o '你输入的命令有误，请按照提示输入!' <<<"$OUT" | wc -l)" 3 "unknown codes answered"
expect_contains "主机名："
expect_contains "网络适配器 lo:"
expect_contains $'\e[92m显示30秒\e[0m'
expect_contains "请输入端口号:(1-65535)${port}已被占用"$'\n等待五秒'
expect_contains "请输入端口号:(1-65535)0 未被占用"
expect_contains "端口号必须是一个整数"
expect_contains $'4秒后注销\n3秒后注销\n2秒后注销\n1秒后注销\n0秒后注销\n'
expect_contains $'4秒后关机\n3秒后关机\n2秒后关机\n1秒后关机\n0秒后关机\n'
# 9999 ends at once: the last thing written is the prompt, the later 0008 never runs.
[[ "$OUT" == *"请输入要使用的功能:" ]] || { echo "FAIL: output does not end at the prompt"; failures=$((failures + 1)); }
expect_equal "$(cat "$TARVO_STUB_LOG")" "loginctl [lock-session]
loginctl [terminate-user] [$(id -un)]
systemctl [poweroff]" "commands run for lock, log-off and shutdown"

# End of input in the middle of a screen ends quietly with success.
: > "$TARVO_STUB_LOG"
run_tarvo "0004\n"
expect_equal "$STATUS" 0 "exit status at end of input"
run_tarvo "0009\n0011"
expect_equal "$STATUS" 0 "exit status when the last line has no line end"
# A bare CR before the end of input ends the line, as CR LF does: 9999 is read as 9999.
run_tarvo "9999\r"
expect_equal "$STATUS" 0 "exit status after 9999 and a final CR"
[[ "$OUT" != *"你输入的命令有误"* ]] || { echo "FAIL: 9999 and a final CR was not read as 9999"; failures=$((failures + 1)); }

finish
