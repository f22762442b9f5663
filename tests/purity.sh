#!/bin/sh
# The logic folders include no Qt and no Windows header; only the adapters in
# their qt/ and win32/ subfolders may. The inner modules (state, client, idle,
# messages) include nothing of the shell, which composes them.
cd "$(dirname "$0")/.." || exit 1
status=0
hits=$(grep -rnE '#\s*include\s*[<"](Q[A-Za-z]*|qt[a-z]*/|windows\.h|winuser\.h|windef\.h|wtypes\.h)' \
         shell state client idle messages --include='*.h' --include='*.cpp' |
       grep -vE '^(shell|client|idle|messages)/(qt|win32)/')
if [ -n "$hits" ]; then
  echo "platform headers in the logic:"; echo "$hits"; status=1
fi
hits=$(grep -rnE '#\s*include\s*[<"](\./)?shell/' state client idle messages --include='*.h' --include='*.cpp')
if [ -n "$hits" ]; then
  echo "the shell included below it:"; echo "$hits"; status=1
fi
exit $status
