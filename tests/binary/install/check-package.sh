#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check-package.sh BUILD_DIR OPTIMISED: builds the Debian package with cpack
# in a scratch directory and checks what it holds, what it depends on, that
# its program is hardened, and that lintian accepts it. OPTIMISED is 1 for a
# build with the optimiser, which alone can check C library calls.
set -euo pipefail
build=$1 optimised=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/gronch-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$scratch"/gronch_*.deb)
[ -f "${debs[0]}" ] || fail "no package built"
contents=$(dpkg-deb -c "${debs[0]}")
for file in usr/bin/gronch usr/share/man/man1/gronch.1.gz usr/share/doc/gronch/copyright \
            usr/share/doc/gronch/changelog.gz usr/share/bash-completion/completions/gronch; do
  grep -q " \./$file\$" <<<"$contents" || fail "package lacks /$file: $contents"
done
dpkg-deb -x "${debs[0]}" "$scratch/root"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$scratch/root/usr/share/doc/gronch/copyright" || fail "the copyright file is not machine-readable"
# The dependencies come from dpkg-shlibdeps: the libraries gronch links
# (of ncurses only the terminfo library, libtinfo).
depends=$(dpkg-deb -f "${debs[0]}" Depends)
for lib in libc6 libtinfo6 libstdc++6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
# Hardened as Debian builds its packages: a guarded stack and checked C
# library calls (lintian below checks the read-only relocations, immediate
# binding and checked calls it finds).
symbols=$(readelf --dyn-syms --wide "$scratch/root/usr/bin/gronch")
grep -q ' __stack_chk_fail@' <<<"$symbols" || fail "gronch has no stack protector"
excused='^$'  # the lintian tag this build is excused: none
if [ "$optimised" = 1 ]; then
  grep -Eq ' __[a-z0-9]+_chk@' <<<"$symbols" || fail "gronch calls no checked C library function"
else
  excused=hardening-no-fortify-functions
fi

# lintian's errors, warnings and informational notes: none at all.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps test installs it)"
report=$(lintian --info --fail-on none "${debs[0]}" 2>"$scratch/lintian.log") ||
  fail "lintian did not run: $(cat "$scratch/lintian.log")"
tags=$(grep -E '^[EWI]: ' <<<"$report" | grep -v -e "$excused" || true)
[ -z "$tags" ] || fail "lintian: $tags"
echo "packaged: ${debs[0]##*/}"
