#!/bin/sh
# The layers' arrows point inward. The core, the ports, the program and the
# world include no Qt and no Windows header (only qt/ and win32/ may); the
# core includes no port, and the ports nothing but the core; the program
# includes nothing of the world, the simulator, a toolkit or an entry point;
# the world includes nothing of the program or the simulator, since the
# stand-in is the client's side and must not borrow the program's names for
# the client's windows; nor do the stand-in's windows and its Win32 program,
# for the same reason. The program's inner modules (state, client, idle,
# messages) include nothing of the shell, which composes them.
cd "$(dirname "$0")/.." || exit 1
status=0
src="--include=*.h --include=*.cpp"
check() {  # what, folders, pattern
  what=$1; folders=$2; pattern=$3
  # shellcheck disable=SC2086
  hits=$(grep -rnE "#\s*include\s*[<\"](\./)?($pattern)" $folders $src)
  if [ -n "$hits" ]; then
    echo "$what:"; echo "$hits"; status=1
  fi
}
check "platform headers below the toolkits" "core ports program world sim" \
      'Q[A-Za-z]*|qt[a-z]*/|windows\.h|winuser\.h|windef\.h|wtypes\.h'
check "the core includes a port" "core" 'ports/'
check "the core or the ports include a layer above them" "core ports" \
      'program/|world/|sim/|files/|qt/|win32/|apps/'
check "the program includes the world, the simulator, a toolkit or an entry point" "program" \
      'world/|sim/|files/|qt/|win32/|apps/'
check "the world includes the program or the simulator" "world" 'program/|sim/|files/|apps/'
check "the stand-in's windows or its program include the program or the simulator" \
      "qt/standin win32/standin apps/rovanta_standin_win32.cpp" 'program/|sim/|files/'
check "the shell included below it" "program/state program/client program/idle program/messages" \
      'program/shell/'
exit $status
