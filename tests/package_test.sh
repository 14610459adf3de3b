#!/usr/bin/env bash
# The install tree and the Debian package of this build: every file in its
# place, the package's dependencies declared, and the door from the unpacked
# package passing end-to-end sessions.
#   package_test.sh BUILD-DIR E2E-TESTS-BINARY
set -euo pipefail
build=$1
e2e=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lampwright-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# cmake --install: the programs, their manual pages, the sysop's files.
cmake --install "$build" --prefix "$scratch/tree" >/dev/null
expected=(bin/lampwright share/man/man1/lampwright.1 share/man/man1/lampwright-books.1
  share/doc/lampwright/lampwright.ini.sample share/doc/lampwright/reader.cfg.sample
  share/doc/lampwright/README.boards.md)
if [ -e "$build/tools/lampwright-books" ]; then expected+=(bin/lampwright-books); fi
for file in "${expected[@]}"; do
  [ -f "$scratch/tree/$file" ] || fail "cmake --install left out $file"
done
[ -x "$scratch/tree/bin/lampwright" ] || fail "bin/lampwright is not executable"
man -l "$scratch/tree/share/man/man1/lampwright.1" >/dev/null 2>&1 ||
  groff -man -Tutf8 "$scratch/tree/share/man/man1/lampwright.1" >/dev/null 2>&1 ||
  echo "note: no man or groff to render the manual page"

# cpack -G DEB: the same files, with the libraries' packages as dependencies.
(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null 2>&1) ||
  (cd "$build" && cpack -G DEB -B "$scratch/package") || fail "cpack -G DEB"
deb=$(ls "$scratch"/package/lampwright_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for library in libncursesw6 libinih1 libc6; do
  [[ $depends == *"$library"* ]] || fail "the package does not depend on $library: $depends"
done
contents=$(dpkg-deb -c "$deb")
for file in "${expected[@]}"; do
  grep -q "\./usr/$file\$" <<<"$contents" || fail "the package left out usr/$file"
done

# The door from the package, unpacked into a scratch root.
dpkg -x "$deb" "$scratch/root"
door="$scratch/root/usr/bin/lampwright"
[ "$("$door" --version)" = "Lampwright 1.0" ] || fail "the packaged door's --version"
if [ -e "$scratch/root/usr/bin/lampwright-books" ]; then
  [ "$("$scratch/root/usr/bin/lampwright-books" --version)" = "Lampwright 1.0" ] ||
    fail "the packaged builder's --version"
fi
LAMPWRIGHT_DOOR_UNDER_TEST="$door" "$e2e" \
  --gtest_filter='CallerSession.ReadsMatthewSearchesAsksForHelpAndLeaves:DropFileOnTheCommandLine.*:CommandLine.*' \
  --gtest_brief=1
echo "package: $(basename "$deb") installs ${#expected[@]} files and runs from its root"
