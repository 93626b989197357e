#!/usr/bin/env bash
# check-package.sh BUILD_DIR: builds the Debian package with cpack in a
# scratch directory and checks what it holds and what it depends on.
set -euo pipefail
build=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/gronch-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$scratch"/gronch_*.deb)
[ -f "${debs[0]}" ] || fail "no package built"
contents=$(dpkg-deb -c "${debs[0]}")
grep -Eq ' \./usr/bin/gronch$' <<<"$contents" || fail "package lacks /usr/bin/gronch: $contents"
grep -Eq ' \./usr/share/man/man1/gronch\.1$' <<<"$contents" || fail "package lacks the manual page: $contents"
# The dependencies come from dpkg-shlibdeps: the libraries gronch links
# (of ncurses only the terminfo library, libtinfo).
depends=$(dpkg-deb -f "${debs[0]}" Depends)
for lib in libc6 libtinfo6 libstdc++6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
echo "packaged: ${debs[0]##*/}"
