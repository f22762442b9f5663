#!/bin/sh
# The logic folders include no Qt and no Windows header; only the adapters in
# their qt/ and win32/ subfolders may.
cd "$(dirname "$0")/.." || exit 1
hits=$(grep -rnE '#\s*include\s*[<"](Q[A-Za-z]*|qt[a-z]*/|windows\.h|winuser\.h|windef\.h|wtypes\.h)' \
         shell client idle messages --include='*.h' --include='*.cpp' |
       grep -vE '^(shell|client|idle|messages)/(qt|win32)/')
[ -z "$hits" ] && exit 0
echo "platform headers in the logic:"; echo "$hits"; exit 1
