#!/usr/bin/env bash
# End-to-end dialogue with the Windows program under Wine, input piped in:
# the menu, an unknown code, a port probe of a listener (typed in full-width
# digits) and of a closed port, then 9999.   Usage: windows_e2e.sh path/to/tarvo.exe
set -euo pipefail
exe=$(realpath "$1")
wine=${TARVO_WINE:-wine}
export WINEDEBUG=${WINEDEBUG:--all}

work=$(mktemp -d)
listener_pid=
cleanup() {
  [[ -n $listener_pid ]] && kill "$listener_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# A listener on 127.0.0.1 (Wine's Winsock uses the host's sockets), and a port
# that was free a moment ago for the refused case.
perl -MIO::Socket::INET -e '
  $| = 1;
  my $s = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Listen => 5, Proto => "tcp") or die;
  print $s->sockport, "\n";
  alarm 300;
  while (my $c = $s->accept) { close $c }' >port.txt &
listener_pid=$!
for _ in $(seq 50); do [[ -s port.txt ]] && break; sleep 0.1; done
port=$(head -1 port.txt)
[[ $port =~ ^[0-9]+$ ]] || { echo "no listener"; exit 1; }
closed=$(perl -MIO::Socket::INET -e 'my $s = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Listen => 1) or die; print $s->sockport')

# Full-width digits, as a Chinese input method types them, with a full-width blank around.
fullwidth=$(perl -CS -e 'my $p = shift; $p =~ s/(\d)/chr(0xFF10 + $1)/ge; print "\x{3000}$p\x{3000}"' "$port")

printf '0000\n0004\n%s\n0004\n%s\n9999\n' "$fullwidth" "$closed" >input.txt
status=0
timeout 120 "$wine" "$exe" <input.txt >out.txt 2>err.txt || status=$?

fail=0
expect() {  # literal text that must appear in the output
  if ! grep -qF -- "$1" out.txt; then
    echo "missing from the output: $1"
    fail=1
  fi
}
[[ $status -eq 0 ]] || { echo "exit status $status, expected 0"; fail=1; }
expect $'\e[92m加载中...请稍候\e[0m'
expect "0001.打开快捷网址"
expect "0004.端口是否被占用"
expect $'\e[93m9999.退出程序[1.6功能]\e[0m'
expect "请输入要使用的功能:"
expect "你输入的命令有误，请按照提示输入!"
expect "请输入端口号:(1-65535)"
expect "${port}已被占用"
expect "${closed} 未被占用"
expect "等待五秒"
# Byte output: the program's own lines end in LF, with no CR added on the way.
if grep -q $'稍候\e\\[0m\r' out.txt; then
  echo "line ends were translated to CR LF"
  fail=1
fi
menus=$(grep -c "0004.端口是否被占用" out.txt || true)
[[ $menus -eq 4 ]] || { echo "menu drawn $menus times, expected 4"; fail=1; }

if ((fail)); then
  echo "--- output"; cat -A out.txt | head -80
  echo "--- stderr"; head -20 err.txt
  exit 1
fi
echo "windows e2e: menu, unknown code, port ${port} in use, port ${closed} free, 9999: all as expected"
