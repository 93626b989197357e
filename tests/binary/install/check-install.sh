#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check-install.sh BUILD_DIR SOURCE_DIR VERSION: installs into a scratch
# DESTDIR and checks that the program, its gzipped manual page, the bash
# completion and the copyright and changelog are in place, that the page
# renders without warnings and names the program's version, its address for
# bugs and its copyright.
set -euo pipefail
build=$1 source=$2 version=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/gronch-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$scratch" cmake --install "$build" --prefix /usr/local >/dev/null
bin="$scratch/usr/local/bin/gronch"
page="$scratch/usr/local/share/man/man1/gronch.1.gz"
doc="$scratch/usr/local/share/doc/gronch"
completion="$scratch/usr/local/share/bash-completion/completions/gronch"
[ -x "$bin" ] || fail "no executable $bin"
[ -f "$page" ] || fail "no manual page $page"
gzip -dc "$page" >"$scratch/gronch.1"
cmp -s "$scratch/gronch.1" "$source/man/gronch.1" || fail "the installed page is not man/gronch.1 gzipped"
gzip -dc "$doc/changelog.gz" | cmp -s - "$source/packaging/changelog" || fail "no changelog in $doc"
cmp -s "$doc/copyright" "$source/packaging/copyright" || fail "no copyright file in $doc"
cmp -s "$completion" "$source/packaging/gronch.bash-completion" || fail "no bash completion at $completion"
# The changelog's latest entry is this version.
head -n 1 "$source/packaging/changelog" | grep -q "^gronch ($version) " ||
  fail "the changelog's latest entry is not $version: $(head -n 1 "$source/packaging/changelog")"
[ "$("$bin" --version | head -n 1)" = "gronch $version" ] || fail "installed gronch --version: $("$bin" --version)"
grep -q "^\.TH GRONCH 1 .* \"gronch $version\"" "$scratch/gronch.1" || fail "the page's .TH line does not name gronch $version"

# Rendered as a user reads it, in a UTF-8 locale; any warning of man or
# groff fails.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$scratch/page.txt")
[ -z "$warnings" ] || fail "man warns: $warnings"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS RULES "EXIT STATUS" EXAMPLES "REPORTING BUGS" \
               COPYRIGHT "SEE ALSO"; do
  grep -q "^$section\$" "$scratch/page.txt" || fail "rendered page lacks the section $section"
done
# The page names the address --help names, and the copyright --version prints.
address=$("$bin" --help | sed -n 's/^Report bugs to: //p')
[ -n "$address" ] || fail "--help names no address for bugs"
grep -q "Report bugs to ⟨\?$address⟩\?\.$" "$scratch/page.txt" || fail "the page's REPORTING BUGS does not name $address"
copyright=$("$bin" --version | sed -n 's/^Copyright (C) //p')
grep -q "Copyright © $copyright\.\$" "$scratch/page.txt" || fail "the page's COPYRIGHT is not $copyright"
# Nothing is cut or wrapped past the width man was given.
width=$(LC_ALL=C.UTF-8 wc -L <"$scratch/page.txt")
[ "$width" -le 80 ] || fail "a rendered line is $width columns wide"
echo "installed and rendered"
