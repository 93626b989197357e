#!/usr/bin/env bash
# check-install.sh BUILD_DIR SOURCE_DIR VERSION: installs into a scratch
# DESTDIR and checks that the program and its manual page are in place, that
# the page renders without warnings and names the program's version.
set -euo pipefail
build=$1 source=$2 version=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/gronch-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$scratch" cmake --install "$build" --prefix /usr/local >/dev/null
bin="$scratch/usr/local/bin/gronch"
page="$scratch/usr/local/share/man/man1/gronch.1"
[ -x "$bin" ] || fail "no executable $bin"
[ -f "$page" ] || fail "no manual page $page"
cmp -s "$page" "$source/man/gronch.1" || fail "the installed page differs from man/gronch.1"
[ "$("$bin" --version | head -n 1)" = "gronch $version" ] || fail "installed gronch --version: $("$bin" --version)"
grep -q "^\.TH GRONCH 1 .* \"gronch $version\"" "$page" || fail "the page's .TH line does not name gronch $version"

# Rendered as a user reads it, in a UTF-8 locale; any warning of man or
# groff fails.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$source/man/gronch.1" 2>&1 >"$scratch/page.txt")
[ -z "$warnings" ] || fail "man warns: $warnings"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS RULES "EXIT STATUS" EXAMPLES "REPORTING BUGS" \
               COPYRIGHT "SEE ALSO"; do
  grep -q "^$section\$" "$scratch/page.txt" || fail "rendered page lacks the section $section"
done
# The page names the address --help names, and the copyright --version prints.
address=$("$bin" --help | sed -n 's/^Report bugs to: //p')
[ -n "$address" ] || fail "--help names no address for bugs"
grep -q "Report bugs to ⟨$address⟩" "$scratch/page.txt" || fail "the page's REPORTING BUGS does not name $address"
copyright=$("$bin" --version | sed -n 's/^Copyright (C) //p')
grep -q "Copyright © $copyright\.\$" "$scratch/page.txt" || fail "the page's COPYRIGHT is not $copyright"
# Nothing is cut or wrapped past the width man was given.
awk 'length($0) > 80 { bad = 1 } END { exit bad }' "$scratch/page.txt" || fail "a rendered line is wider than 80"
echo "installed and rendered"
