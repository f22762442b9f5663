#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix, as a user meets it: an
# earlier version installed and used (a message log kept, start at login
# turned on), this version installed over it, then removed.
#   bash tests/msi_test.sh THIS.msi EARLIER.msi VERSION PREFIX-FOLDER
# Checks: a per-user package that asks for no administrator rights, the
# programs under %LOCALAPPDATA%\Programs\Rovanta, the Start menu's shortcut,
# one entry among the installed programs with its version and publisher, an
# upgrade in place that keeps %APPDATA%\Rovanta and the Run value, and a
# removal that takes the Run value too and leaves only %APPDATA%\Rovanta.
set -euo pipefail
cd "$(dirname "$0")/.."
msi=$(realpath "$1") earlier=$(realpath "$2") version=$3 prefix=$4
fail() { echo "FAILED: $*" >&2; exit 1; }

# Per user, with no elevation: bit 8 of the word count; no ALLUSERS.
words=$(msiinfo suminfo "$msi" | sed -n 's/^Source: \([0-9]*\).*/\1/p')
[ -n "$words" ] && [ $((words & 8)) -ne 0 ] || fail "the package asks for administrator rights ($words)"
if msiinfo export "$msi" Property | grep -q '^ALLUSERS'; then fail "the package installs for all users"; fi

. tools/wine-env.sh
# No menu entries in the user's own desktop for the shortcut the package makes.
ROVANTA_WINE_OVERRIDES="winemenubuilder.exe=d"
rm -rf "$prefix"
wine_prefix "$prefix" || fail "cannot make the Wine prefix"
trap wine_down EXIT
wine_up
folder() { winepath -u "$(wine cmd /c echo "%$1%" </dev/null 2>/dev/null | tr -d '\r')" 2>/dev/null; }
appdata=$(folder APPDATA) local=$(folder LOCALAPPDATA)
[ -d "$appdata" ] && [ -d "$local" ] || fail "no %APPDATA% or %LOCALAPPDATA% in the prefix"
programs=$local/Programs/Rovanta
shortcut="$appdata/Microsoft/Windows/Start Menu/Programs/Rovanta.lnk"
run='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
msiexec() { wine msiexec "$@" /qn </dev/null >/dev/null 2>&1 || fail "msiexec $*: status $?"; }
# The installed programs' entries named Rovanta: "VERSION|PUBLISHER" each.
entries() {
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s </dev/null 2>/dev/null |
    tr -d '\r' | awk -F'    ' '
      /^HKEY_/ { if (name == "Rovanta") print v "|" p; name = v = p = "" }
      $2 == "DisplayName" { name = $4 } $2 == "DisplayVersion" { v = $4 } $2 == "Publisher" { p = $4 }
      END { if (name == "Rovanta") print v "|" p }'
}
# What the user's part of the prefix holds, less the installer's own books.
files() { (cd "$WINEPREFIX/drive_c/users" && find . | grep -v '/AppData/Roaming/Microsoft/Installer' | sort); }
before=$(files)

msiexec /i "$(winepath -w "$earlier")"
[ -f "$programs/rovanta.exe" ] || fail "the earlier version installed no $programs/rovanta.exe"
# Used: a log kept, starting at login turned on (as rovanta.exe writes it),
# and another program's value beside it.
mkdir -p "$appdata/Rovanta"
printf 'kept\r\n' >"$appdata/Rovanta/messages.txt"
wine reg add "$run" /v Rovanta /d "\"$(winepath -w "$programs/rovanta.exe")\"" /f </dev/null >/dev/null 2>&1
wine reg add "$run" /v Other /d other.exe /f </dev/null >/dev/null 2>&1

msiexec /i "$(winepath -w "$msi")"
for file in rovanta.exe rovanta-standin.exe README.txt; do
  [ -f "$programs/$file" ] || fail "installed no $programs/$file"
done
[ -f "$shortcut" ] || fail "no Start menu shortcut ($shortcut)"
grep -aq 'rovanta\.exe' "$shortcut" || fail "the shortcut does not start rovanta.exe"
said=$(entries)
publisher=$(msiinfo export "$msi" Property | sed -n 's/^Manufacturer\t//p' | tr -d '\r')
[ "$said" = "$version|$publisher" ] ||
  fail "the installed programs list \"$said\", not one \"$version|$publisher\" (the upgrade left the earlier one?)"
[ "$(cat "$appdata/Rovanta/messages.txt")" = $'kept\r' ] || fail "the upgrade lost %APPDATA%\\Rovanta"
wine reg query "$run" /v Rovanta </dev/null >/dev/null 2>&1 || fail "the upgrade turned starting at login off"
# Not through tools/wine-run.sh: its wineboot would start what the Run key names.
out=$(timeout 120 wine "$(winepath -w "$programs/rovanta.exe")" --version </dev/null 2>/dev/null | tr -d '\r')
[ "$out" = "rovanta $version" ] || fail "the installed rovanta.exe --version said \"$out\""
echo "installed over $(basename "$earlier"): rovanta $version from \"$publisher\", in $(winepath -w "$programs")"

msiexec /x "$(winepath -w "$msi")"
[ -z "$(entries)" ] || fail "still among the installed programs after removal: $(entries)"
wine reg query "$run" /v Rovanta </dev/null >/dev/null 2>&1 && fail "the removal left the Run value"
wine reg query "$run" /v Other </dev/null >/dev/null 2>&1 || fail "the removal took another program's Run value"
wine reg query 'HKCU\Software\Rovanta' </dev/null >/dev/null 2>&1 && fail "the removal left HKCU\\Software\\Rovanta"
left=$(diff <(printf '%s\n' "$before") <(files) | sed -n 's/^> //p' || true)
expected=$(cd "$WINEPREFIX/drive_c/users" && find "./$(realpath --relative-to=. "$appdata")/Rovanta" | sort)
[ "$left" = "$expected" ] || fail "the removal left more than %APPDATA%\\Rovanta:"$'\n'"$left"
echo "removed: only %APPDATA%\\Rovanta is left"
