#!/usr/bin/env bash
# The install tree and the Debian package of this build: every file in its
# place, lintian without an error, the units verified by systemd, the manual
# pages' sections there, and the door from the unpacked package reading the
# shipped King James text in a folder that holds only a drop file.
#   package_test.sh BUILD-DIR E2E-TESTS-BINARY
set -euo pipefail
build=$1
e2e=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lampwright-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# cmake --install: the programs, their manual pages, the sysop's files; the
# system's folders (/etc, the units) only in the package.
cmake --install "$build" --prefix "$scratch/tree" >/dev/null
expected=(bin/lampwright share/man/man1/lampwright.1.gz share/man/man1/lampwright-books.1.gz
  share/man/man5/lampwright.ini.5.gz share/doc/lampwright/lampwright.ini.sample
  share/doc/lampwright/reader.cfg.sample share/doc/lampwright/README.boards.md
  share/doc/lampwright/copyright share/doc/lampwright/changelog.Debian.gz
  share/lampwright/guest/door32.sys share/lampwright/plans/one-year.plan)
if [ -e "$build/tools/lampwright-books" ]; then
  expected+=(bin/lampwright-books share/lampwright/engKJV2006eb/lampwright.idx
    share/lampwright/engKJV2006eb/1 share/lampwright/engKJV2006eb/66)
fi
for file in "${expected[@]}"; do
  [ -f "$scratch/tree/$file" ] || fail "cmake --install left out $file"
done
[ -x "$scratch/tree/bin/lampwright" ] || fail "bin/lampwright is not executable"
[ ! -e "$scratch/tree/etc" ] || fail "cmake --install wrote the package's /etc files"

# cpack -G DEB: the same files and the service's, the libraries' packages as
# dependencies (also those of the libraries opened at their first use).
(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null 2>&1) ||
  (cd "$build" && cpack -G DEB -B "$scratch/package") || fail "cpack -G DEB"
deb=$(ls "$scratch"/package/lampwright_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for library in libncursesw6 libtinfo6 libsqlite3-0 libinih1 libc6; do
  [[ $depends == *"$library"* ]] || fail "the package does not depend on $library: $depends"
done
contents=$(dpkg-deb -c "$deb")
for file in "${expected[@]}"; do
  grep -q "\./usr/$file\$" <<<"$contents" || fail "the package left out usr/$file"
done
service=(etc/lampwright/lampwright.ini etc/logrotate.d/lampwright
  usr/lib/sysusers.d/lampwright.conf usr/lib/tmpfiles.d/lampwright.conf
  lib/systemd/system/lampwright.socket lib/systemd/system/lampwright@.service)
for file in "${service[@]}"; do
  grep -q "\./$file\$" <<<"$contents" || fail "the package left out $file"
done
[[ $(dpkg-deb -f "$deb" Maintainer) != *@localhost* ]] || fail "a @localhost maintainer"

# lintian: no error, and no warning either (none is overridden).
if command -v lintian >/dev/null; then
  status=0
  # The debug-symbol package too, when the build has debug information.
  packages=("$deb" $(ls "$scratch"/package/lampwright-dbgsym_*.ddeb 2>/dev/null || true))
  lintian --fail-on error "${packages[@]}" >"$scratch/lintian.txt" 2>&1 || status=$?
  grep -v '^running with root privileges' "$scratch/lintian.txt" | sed 's/^/lintian: /' || true
  [ "$status" -eq 0 ] && ! grep -q '^E:' "$scratch/lintian.txt" || fail "lintian found errors"
  ! grep -q '^W:' "$scratch/lintian.txt" || fail "lintian warns (fix it, or override it with a reason)"
else
  echo "note: no lintian (apt-get install lintian) to check the package"
fi

dpkg -x "$deb" "$scratch/root"
root="$scratch/root"

# The units as systemd reads them, in a root of their own that has systemd's
# targets, the door where ExecStart names it.
if command -v systemd-analyze >/dev/null && [ -d /usr/lib/systemd/system ]; then
  units="$scratch/units"
  mkdir -p "$units/usr/lib/systemd" "$units/usr/bin"
  cp -r /usr/lib/systemd/system "$units/usr/lib/systemd/"
  cp "$root/lib/systemd/system/lampwright.socket" "$root/lib/systemd/system/lampwright@.service" \
    "$units/usr/lib/systemd/system/"
  cp "$root/usr/bin/lampwright" "$units/usr/bin/"
  mkdir -p "$units/usr/share/lampwright/guest"
  cp "$root/usr/share/lampwright/guest/door32.sys" "$units/usr/share/lampwright/guest/"
  systemd-analyze verify --man=no --root="$units" lampwright.socket lampwright@.service ||
    fail "systemd-analyze verify found faults in the units"
else
  echo "note: no systemd-analyze to verify the units"
fi

# The manual pages as man shows them, each section there.
if command -v man >/dev/null; then
  page() { MANWIDTH=80 man -l "$root/usr/share/man/$1" 2>/dev/null; }
  check_sections() {
    local file=$1
    shift
    local text
    text=$(page "$file") || fail "man -l cannot show $file"
    for section in "$@"; do
      grep -q "^$section\$" <<<"$text" || fail "$file has no section $section"
    done
  }
  check_sections man1/lampwright.1.gz NAME SYNOPSIS DESCRIPTION "CALLER KEYS" "SYSOP KEYS" \
    ENVIRONMENT "EXIT STATUS" FILES EXAMPLES "SEE ALSO"
  check_sections man1/lampwright-books.1.gz NAME SYNOPSIS DESCRIPTION OPTIONS EXAMPLES "SEE ALSO"
  check_sections man5/lampwright.ini.5.gz NAME DESCRIPTION KEYS EXAMPLE FILES "SEE ALSO"
else
  echo "note: no man to show the manual pages"
fi

# The door from the package, unpacked into a scratch root: its /etc settings
# name the package's folders, which here are the root's own (as tmpfiles.d
# makes them on a system).
door="$root/usr/bin/lampwright"
[ "$("$door" --version)" = "Lampwright 1.0" ] || fail "the packaged door's --version"
if [ -e "$root/usr/bin/lampwright-books" ]; then
  [ "$("$root/usr/bin/lampwright-books" --version)" = "Lampwright 1.0" ] ||
    fail "the packaged builder's --version"
fi
mkdir -p "$root/var/lib/lampwright" "$root/var/log/lampwright" "$root/run/lampwright"
sed -i "s| /var/| $root/var/|; s| /run/| $root/run/|" "$root/etc/lampwright/lampwright.ini"
filter='CommandLine.*:DropFileOnTheCommandLine.*'
[ -e "$root/usr/share/lampwright/engKJV2006eb/1" ] && filter+=':PackagedDoor.*'
LAMPWRIGHT_PACKAGE_ROOT="$root" LAMPWRIGHT_DOOR_UNDER_TEST="$door" "$e2e" \
  --gtest_filter="$filter" --gtest_brief=1
echo "package: $(basename "$deb") installs ${#expected[@]} files and runs from its root"
