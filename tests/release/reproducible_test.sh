#!/usr/bin/env bash
# The same commit released twice without a certificate, each in folders of
# its own (output, work and build folders all differ): the same SetUp.exe,
# zip and SHA256SUMS, and both say UNSIGNED, NOT FOR DISTRIBUTION, on stderr
# and in the notes. Then a signed release that fails after its build (its
# time-stamp server does not answer) leaves nothing behind. Three builds of
# SetUp.exe, about four minutes; not part of ctest, run it by hand:
#   tests/release/reproducible_test.sh
set -euo pipefail
export LC_ALL=C
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
release="$source_dir/scripts/release.sh"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/quorin-reproducible-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

source "$source_dir/tests/release/fixtures.sh"
make_payload "$tmp/payload/Data"

for run in first second; do
  mkdir -p "$tmp/$run/work" "$tmp/$run/placed/in/another/folder"
  if ! TMPDIR="$tmp/$run/work" "$release" --payload "$tmp/payload/Data" \
         --out "$tmp/$run/placed/in/another/folder/out" >"$tmp/$run.log" 2>&1; then
    cat "$tmp/$run.log"
    echo "FAIL: the $run release was not made"
    exit 1
  fi
done
first="$tmp/first/placed/in/another/folder/out"
if [ -z "$(ls -A "$tmp/first/work")" ] && [ -z "$(ls -A "$tmp/second/work")" ]; then
  pass "the work folders (sources, builds) are gone"
else
  flunk "left in the work folders: $(ls -A "$tmp/first/work" "$tmp/second/work" | tr '\n' ' ')"
fi
second="$tmp/second/placed/in/another/folder/out"

first_sha=$(sed -n 's/^release: SHA-256 of the unsigned SetUp.exe: //p' "$tmp/first.log")
second_sha=$(sed -n 's/^release: SHA-256 of the unsigned SetUp.exe: //p' "$tmp/second.log")
echo "unsigned SetUp.exe, first build:  $first_sha"
echo "unsigned SetUp.exe, second build: $second_sha"
if [ -n "$first_sha" ] && [ "$first_sha" = "$second_sha" ] && cmp -s "$first/SetUp.exe" "$second/SetUp.exe"; then
  pass "the two builds give the same SetUp.exe"
else
  flunk "the two builds differ"
fi
zip_name=$(cd "$first" && ls Quorin-*.zip)
if cmp -s "$first/$zip_name" "$second/$zip_name" && cmp -s "$first/SHA256SUMS" "$second/SHA256SUMS"; then
  pass "the same $zip_name and SHA256SUMS: $(tr '\n' ' ' <"$first/SHA256SUMS")"
else
  flunk "the zips or SHA256SUMS differ"
fi
for run in first second; do
  if grep -q 'SetUp.exe will be UNSIGNED, NOT FOR DISTRIBUTION' "$tmp/$run.log" &&
     grep -q 'SetUp.exe is UNSIGNED, NOT FOR DISTRIBUTION' "$tmp/$run.log" &&
     grep -q '^UNSIGNED: NOT FOR DISTRIBUTION\.$' "$tmp/$run/placed/in/another/folder/out/RELEASE.txt" &&
     ! grep -q 'SetUp.exe signed' "$tmp/$run/placed/in/another/folder/out/RELEASE.txt"; then
    pass "the $run release says it is UNSIGNED, NOT FOR DISTRIBUTION, on stderr and in its notes"
  else
    flunk "the $run release does not say plainly that it is unsigned"
  fi
done

# Signing fails after the build: no time-stamp server listens on the
# discard port of this machine.
make_pki "$tmp/pki"
mkdir -p "$tmp/failed" "$tmp/failed-work"
if TMPDIR="$tmp/failed-work" "$release" --payload "$tmp/payload/Data" --out "$tmp/failed/out" --pkcs12 "$tmp/pki/signer.p12" \
     --password-file "$tmp/pki/password" --url https://quorin.example.com/ --ca-file "$tmp/pki/ca.pem" \
     --timestamp-url http://127.0.0.1:9/ >"$tmp/failed.log" 2>&1; then
  flunk "a release whose time stamp cannot be had went ahead"
elif grep -q 'building SetUp.exe' "$tmp/failed.log" && grep -q 'osslsigncode could not sign' "$tmp/failed.log" &&
     [ -z "$(ls -A "$tmp/failed")" ] && [ -z "$(ls -A "$tmp/failed-work")" ]; then
  pass "a release that fails after its build (no time stamp) leaves nothing behind, its password copy included"
else
  flunk "the failed release:"; cat "$tmp/failed.log"; ls -A "$tmp/failed"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
