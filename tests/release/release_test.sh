#!/usr/bin/env bash
# The release of scripts/release.sh, made once with a throwaway certificate:
#   release_test.sh SOURCE_DIR BUILT_SETUP_EXE WINE_STATE_DIR
# BUILT_SETUP_EXE is the one the ordinary build made; WINE_STATE_DIR is
# scripts/wine-run.sh's. Before that release, the inputs it must refuse, each
# before anything is built, and releases with stand-ins for git, python3 and
# cmake (which copies the ordinary build's SetUp.exe): what the build sees of
# the password, and an output folder taken while the release is made. One
# build of SetUp.exe in all; making the same release twice in two folders is
# tests/release/reproducible_test.sh.
set -euo pipefail
export LC_ALL=C
source_dir=$(cd "$1" && pwd)
built_exe=$2
wine_state=$3
release="$source_dir/scripts/release.sh"
here="$source_dir/tests/release"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/quorin-release-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# ---- Fixtures ----------------------------------------------------------------
source "$here/fixtures.sh"
payload="$tmp/payload/Data"
make_payload "$payload"
pki="$tmp/pki"
make_pki "$pki"
printf 'wrong\n' >"$pki/wrong"
export QUORIN_TEST_PASSWORD=wrong
signing=(--pkcs12 "$pki/signer.p12" --password-file "$pki/password" --url https://quorin.example.com/
         --ca-file "$pki/ca.pem")

# ---- Refused, each with a message naming the culprit, before any build -------
# Runs the release expecting a refusal whose message holds `expected`; the
# output folder must not appear, nor anything beside it.
refuses() {
  local what=$1 expected=$2
  shift 2
  local out="$tmp/refused/out"
  rm -rf "$tmp/refused"
  mkdir -p "$tmp/refused"
  local status=0
  "$release" "$@" --out "$out" >"$tmp/refused.log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    flunk "$what: the release went ahead"
  elif ! grep -qF -- "$expected" "$tmp/refused.log"; then
    flunk "$what: no message with '$expected':"; sed 's/^/    /' "$tmp/refused.log"
  elif [ -n "$(ls -A "$tmp/refused")" ]; then
    flunk "$what: left $(ls -A "$tmp/refused") behind"
  elif grep -q 'building SetUp.exe' "$tmp/refused.log"; then
    flunk "$what: refused only after building"
  else
    pass "$what refused: $(grep -F -- "$expected" "$tmp/refused.log" | head -n 1 | sed 's/^ *//')"
  fi
}

# A copy of the good payload, changed by a command run inside it.
variant() {
  local name=$1 change=$2
  rm -rf "$tmp/variants/$name"
  mkdir -p "$tmp/variants/$name"
  cp -a "$payload" "$tmp/variants/$name/Data"
  (cd "$tmp/variants/$name/Data" && eval "$change")
  echo "$tmp/variants/$name/Data"
}

refuses "no payload option" "no payload folder" "${signing[@]}"
refuses "a payload folder that is not there" "$tmp/nowhere" --payload "$tmp/nowhere"
refuses "a payload without Quorin2010.arx" "holds no Quorin2010.arx" \
  --payload "$(variant no_arx 'mv Quorin2010.arx Quorin扩展绘图库/')"
refuses "a link to a file" "Quorin扩展绘图库/link.dwg: is a link" \
  --payload "$(variant file_link 'ln -s ../readme Quorin扩展绘图库/link.dwg')"
refuses "a link to a folder" "Sub.dir/elsewhere: is a link" \
  --payload "$(variant folder_link 'ln -s /tmp Sub.dir/elsewhere')"
refuses "a payload folder that is a link" "is a link: give the folder itself" \
  --payload "$(ln -s "$payload" "$tmp/linked-payload" && echo "$tmp/linked-payload")"
refuses "a name that is not UTF-8" "\\xff.txt: its name is not UTF-8" \
  --payload "$(variant not_utf8 ": >$'\xff.txt'")"
refuses "a name code page 936 lacks" "한국.txt: the name holds '한국', which code page 936 cannot hold" \
  --payload "$(variant korean ': >Quorin扩展绘图库/한국.txt')"
refuses "a name Windows does not allow" "a:b.txt: the name holds ':'" --payload "$(variant colon ': >a:b.txt')"
refuses "names that differ only in letter case" "readme: differs from 'README' only in letter case" \
  --payload "$(variant case ': >README')"
# What version control keeps, in any letter case, at any depth, a folder or a
# file (a submodule's .git is one).
refuses "a .git folder deep in the payload" "Quorin扩展绘图库/样板/.git: version-control data (.git)" \
  --payload "$(variant git 'mkdir Quorin扩展绘图库/样板/.git && : >Quorin扩展绘图库/样板/.git/HEAD')"
refuses "a .SVN folder at the payload's top" "Data/.SVN: version-control data (.SVN)" \
  --payload "$(variant svn 'mkdir .SVN')"
refuses "a .hg file" "Sub.dir/.hg: version-control data (.hg)" --payload "$(variant hg ': >Sub.dir/.hg')"
refuses "a payload with an uninstaller of its own" "Data/UNINSTALL.exe: the release puts its own Uninstall.exe" \
  --payload "$(variant uninstaller ': >UNINSTALL.exe')"
refuses "a wrong password" "does not open with the password given" \
  --payload "$payload" --pkcs12 "$pki/signer.p12" --password-file "$pki/wrong" --url https://quorin.example.com/
refuses "a wrong password in a variable" "does not open with the password given" \
  --payload "$payload" --pkcs12 "$pki/signer.p12" --password-env QUORIN_TEST_PASSWORD --url https://quorin.example.com/
# The right password from a variable opens the certificate: then the payload
# is what the release stops at.
export QUORIN_TEST_PASSWORD
QUORIN_TEST_PASSWORD=$(head -n 1 "$pki/password")
refuses "a password from a variable that opens the certificate" "holds no Quorin2010.arx" \
  --payload "$(variant no_arx_again 'mv Quorin2010.arx Quorin扩展绘图库/')" --pkcs12 "$pki/signer.p12" \
  --password-env QUORIN_TEST_PASSWORD \
  --url https://quorin.example.com/
refuses "a missing certificate" "$tmp/none.p12: no such file" \
  --payload "$payload" --pkcs12 "$tmp/none.p12" --password-file "$pki/password" --url https://quorin.example.com/
refuses "a password on the command line" "never taken on the command line" \
  --payload "$payload" --pkcs12 "$pki/signer.p12" --password secret --url https://quorin.example.com/
refuses "an unset password variable" "QUORIN_NO_SUCH_PASSWORD that should hold the password is not set" \
  --payload "$payload" --pkcs12 "$pki/signer.p12" --password-env QUORIN_NO_SUCH_PASSWORD --url https://quorin.example.com/
refuses "signing without the product's address" "--url URL" \
  --payload "$payload" --pkcs12 "$pki/signer.p12" --password-file "$pki/password"

# An output folder that holds files already is left as it was.
mkdir -p "$tmp/used"
echo "an earlier release" >"$tmp/used/SHA256SUMS"
if "$release" --payload "$payload" --out "$tmp/used" >"$tmp/used.log" 2>&1; then
  flunk "a used output folder: the release went ahead"
elif grep -q 'holds files already' "$tmp/used.log" && [ "$(ls -A "$tmp/used")" = SHA256SUMS ] &&
     [ "$(cat "$tmp/used/SHA256SUMS")" = "an earlier release" ]; then
  pass "a used output folder refused and left as it was"
else
  flunk "a used output folder:"; sed 's/^/    /' "$tmp/used.log"
fi

# Quorin2010.arx in any letter case will do.
if python3 "$source_dir/scripts/release/release_zip.py" check \
     "$(variant upper 'mv Quorin2010.arx QUORIN2010.ARX')" >/dev/null 2>"$tmp/upper.log"; then
  pass "QUORIN2010.ARX accepted"
else
  flunk "QUORIN2010.ARX refused: $(cat "$tmp/upper.log")"
fi

# The zip is the same bytes for the same program and payload, whatever the
# payload's file times, modes and folder.
zip_twice() {
  local tool="$source_dir/scripts/release/release_zip.py"
  local copy
  copy=$(variant copied 'touch -d "2001-02-03 04:05:06" Quorin.mnr && chmod 600 readme && touch -d @0 .')
  python3 "$tool" write --program "$built_exe" --payload "$payload" --epoch 1700000000 --out "$tmp/a.zip" >/dev/null &&
    python3 "$tool" write --program "$built_exe" --payload "$copy" --epoch 1700000000 --out "$tmp/b.zip" >/dev/null &&
    cmp -s "$tmp/a.zip" "$tmp/b.zip"
}
if zip_twice; then pass "the zip is the same twice"; else flunk "the zip differs between two writes"; fi

# ---- What the build sees, with stand-in tools -----------------------------------
# git, python3 and cmake are stand-ins first on PATH that note, each time they
# run, whether the password's variable is in their environment and whether a
# file holding the password is anywhere in the release's TMPDIR; git and
# python3 then run the real ones. cmake "builds" SetUp.exe and Uninstall.exe
# by copying the ordinary build's, its link time stamp made the commit's (and gives a
# stand-in version, 20000101, to name the zip after), so that the
# release goes on to sign and place it in seconds. When QUORIN_STUB_OUT is
# set, the build also makes what QUORIN_STUB_APPEARS says appear there:
# "folder", "link" (to the folder QUORIN_STUB_LINK_TO) or "file" (put into
# that folder).
stubs="$tmp/stubs"
mkdir -p "$stubs"
head -n 1 "$pki/password" | tr -d '\n' >"$stubs/password"
{
  printf '#!/usr/bin/env bash\nset -euo pipefail\nbuilt_exe=%q\n' "$(realpath "$built_exe")"
  cat <<'EOF_STUB'
stubs=$(cd "$(dirname "$0")" && pwd)
name=$(basename "$0")
export PATH=${PATH#"$stubs:"}
environment=no file=no
[ -z "${QUORIN_TEST_PASSWORD+set}" ] || environment=yes
while IFS= read -r -d '' found; do
  if cmp -s "$found" "$stubs/password"; then file=yes; fi
done < <(find "$TMPDIR" -type f -size "$(stat -c %s "$stubs/password")c" -print0)
echo "$name: password variable $environment, password file $file" >>"$stubs/seen"
[ "$name" = cmake ] || exec "$name" "$@"
[ "$1" = --build ] || exit 0
mkdir -p "$2"
for program in SetUp Uninstall; do
  python3 - "$(dirname "$built_exe")/$program.exe" "$2/$program.exe" <<'EOF_PY'
import os, struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
struct.pack_into("<I", data, struct.unpack_from("<I", data, 60)[0] + 8, int(os.environ["SOURCE_DATE_EPOCH"]))
open(sys.argv[2], "wb").write(data)
EOF_PY
done
echo "stand-in" >"$2/SetUp.link"
echo 20000101 >"$2/SetUp.version"
case "${QUORIN_STUB_APPEARS-}" in
  folder) mkdir "$QUORIN_STUB_OUT" ;;
  link) ln -s "$QUORIN_STUB_LINK_TO" "$QUORIN_STUB_OUT" ;;
  file) echo "made meanwhile" >"$QUORIN_STUB_OUT/made-meanwhile" ;;
esac
EOF_STUB
} >"$stubs/stub"
chmod +x "$stubs/stub"
for name in git python3 cmake; do ln -s stub "$stubs/$name"; done
# stubbed OUT_PARENT ARGS...: the release with the stand-ins, its TMPDIR and
# log in OUT_PARENT.stub/ (a new name each time), its output folder
# OUT_PARENT/out.
stubbed() {
  local parent=$1
  shift
  rm -f "$stubs/seen"
  mkdir -p "$parent" "$parent.stub/tmp"
  PATH="$stubs:$PATH" TMPDIR="$parent.stub/tmp" "$release" "$@" --out "$parent/out" >"$parent.stub/log" 2>&1
}

# Signed with the password from a variable, into an empty folder given as
# --out: neither the variable nor the password's file is there for git, the
# Python helpers or the build; the file is there for osslsigncode, which
# signs.
mkdir -p "$tmp/stubbed/out"
if ! stubbed "$tmp/stubbed" --payload "$payload" --pkcs12 "$pki/signer.p12" --password-env QUORIN_TEST_PASSWORD \
       --url https://quorin.example.com/ --ca-file "$pki/ca.pem"; then
  flunk "the release with stand-in tools was not made:"; sed 's/^/    /' "$tmp/stubbed.stub/log"
elif grep -q '^cmake: ' "$stubs/seen" && grep -q '^git: ' "$stubs/seen" && grep -q '^python3: ' "$stubs/seen" &&
     ! grep -v 'password variable no, password file no$' "$stubs/seen" >/dev/null &&
     osslsigncode verify -CAfile "$pki/ca.pem" -in "$tmp/stubbed/out/SetUp.exe" >/dev/null 2>&1 &&
     [ -z "$(ls -A "$tmp/stubbed.stub/tmp")" ]; then
  pass "git, python3 and the build see neither the password's variable nor its file; osslsigncode signs"
else
  flunk "what git, python3 and the build saw:"; sed 's/^/    /' "$stubs/seen" "$tmp/stubbed.stub/log"
fi

# The zip is named after the version the build gives, here the stand-in's,
# not after one read from the sources.
if [ -f "$tmp/stubbed/out/Quorin-20000101.zip" ] &&
   grep -q '^Quorin 20000101, ' "$tmp/stubbed/out/RELEASE.txt"; then
  pass "the zip and the notes take the version from the build"
else
  flunk "the zip and the notes do not take the build's version: $(ls "$tmp/stubbed/out" | tr '\n' ' ')"
fi

# The output folder's name taken while the release is built: by a folder, by
# a link to a folder, or (when an empty folder was given) by files put into
# it. The release stops, naming it; what is there stays as it was, nothing is
# put into it or the folder the link leads to, and nothing is left beside it.
for appears in folder link file; do
  parent="$tmp/taken-$appears"
  elsewhere="$tmp/elsewhere-$appears"
  mkdir -p "$parent" "$elsewhere"
  expected="something is at $parent/out now"
  if [ "$appears" = file ]; then
    mkdir "$parent/out"
    expected="$parent/out holds files now"
  fi
  case $appears in
    folder) as_it_was() { [ -d "$parent/out" ] && [ ! -L "$parent/out" ] && [ -z "$(ls -A "$parent/out")" ]; } ;;
    link) as_it_was() { [ -L "$parent/out" ] && [ -z "$(ls -A "$elsewhere")" ]; } ;;
    file) as_it_was() { [ "$(ls -A "$parent/out")" = made-meanwhile ]; } ;;
  esac
  if QUORIN_STUB_APPEARS=$appears QUORIN_STUB_OUT="$parent/out" QUORIN_STUB_LINK_TO="$elsewhere" \
       stubbed "$parent" --payload "$payload"; then
    flunk "the output folder taken by a $appears: the release went ahead"
  elif ! grep -qF -- "$expected" "$parent.stub/log"; then
    flunk "the output folder taken by a $appears: no message with '$expected':"; sed 's/^/    /' "$parent.stub/log"
  elif ! as_it_was || [ "$(ls -A "$parent")" != out ] || [ -n "$(ls -A "$parent.stub/tmp")" ]; then
    flunk "the output folder taken by a $appears: $(ls -lAR "$parent" "$elsewhere" "$parent.stub/tmp" | tr '\n' ' ')"
  else
    pass "the output folder taken by a $appears while building: refused, left as it was"
  fi
done

# ---- The release, signed -------------------------------------------------------
out="$tmp/release/out"
mkdir -p "$tmp/release"
start=$SECONDS
if ! "$release" --payload "$payload" --out "$out" "${signing[@]}" >"$tmp/release.log" 2>&1; then
  cat "$tmp/release.log"
  echo "FAIL: the signed release was not made"
  exit 1
fi
echo "(the release took $((SECONDS - start)) s)"
zip=$(ls "$out"/Quorin-*.zip)
if [ "$(ls "$out" | tr '\n' ' ')" = "$(basename "$zip") RELEASE.txt SHA256SUMS SetUp.exe " ] &&
   [ -z "$(ls -A "$tmp/release" | grep -v '^out$')" ]; then
  pass "the output folder holds the zip, SetUp.exe, SHA256SUMS and RELEASE.txt, and nothing is left beside it"
else
  flunk "the output folder holds $(ls -A "$out" | tr '\n' ' '); beside it: $(ls -A "$tmp/release" | tr '\n' ' ')"
fi

unsigned_sha=$(sed -n 's/^release: SHA-256 of the unsigned SetUp.exe: \([0-9a-f]\{64\}\)$/\1/p' "$tmp/release.log")
signed_sha=$(sed -n 's/^release: SHA-256 of the signed SetUp.exe: \([0-9a-f]\{64\}\)$/\1/p' "$tmp/release.log")
if [ -n "$unsigned_sha" ] && [ -n "$signed_sha" ] && [ "$unsigned_sha" != "$signed_sha" ] &&
   [ "$(sha256sum <"$out/SetUp.exe" | cut -d' ' -f1)" = "$signed_sha" ] &&
   grep -q "unsigned: $unsigned_sha" "$out/RELEASE.txt" && grep -q "signed:   $signed_sha" "$out/RELEASE.txt" &&
   grep -q 'Signed (Authenticode, SHA-256) by: /CN=Quorin Test Publisher' "$out/RELEASE.txt" &&
   ! grep -q UNSIGNED "$out/RELEASE.txt"; then
  pass "both SHA-256 sums printed and in the notes, which name the signer"
else
  flunk "the sums or the notes:"; cat "$out/RELEASE.txt"; grep SHA-256 "$tmp/release.log" || true
fi
if (cd "$out" && sha256sum --quiet -c SHA256SUMS) && [ "$(cut -d' ' -f3 "$out/SHA256SUMS" | tr '\n' ' ')" = "$(basename "$zip") SetUp.exe " ]; then
  pass "SHA256SUMS covers the zip and SetUp.exe"
else
  flunk "SHA256SUMS: $(cat "$out/SHA256SUMS")"
fi

# The signature: verifies against the throwaway CA, fails once a byte changes.
if osslsigncode verify -CAfile "$pki/ca.pem" -in "$out/SetUp.exe" >"$tmp/verify.log" 2>&1; then
  pass "osslsigncode verify -CAfile ca.pem: $(tail -n 1 "$tmp/verify.log")"
else
  flunk "the signature does not verify:"; cat "$tmp/verify.log"
fi
cp "$out/SetUp.exe" "$tmp/changed.exe"
printf '\x90' | dd of="$tmp/changed.exe" bs=1 seek=4096 conv=notrunc status=none
if cmp -s "$out/SetUp.exe" "$tmp/changed.exe"; then printf '\xcc' | dd of="$tmp/changed.exe" bs=1 seek=4096 conv=notrunc status=none; fi
if osslsigncode verify -CAfile "$pki/ca.pem" -in "$tmp/changed.exe" >"$tmp/changed.log" 2>&1; then
  flunk "a changed byte still verifies"
else
  pass "a changed byte fails verification: $(grep -m1 MISMATCH "$tmp/changed.log" | sed 's/^ *//')"
fi
# Without its signature the file is the unsigned one, byte for byte.
if osslsigncode remove-signature -in "$out/SetUp.exe" -out "$tmp/unsigned.exe" >/dev/null 2>&1 &&
   [ "$(sha256sum <"$tmp/unsigned.exe" | cut -d' ' -f1)" = "$unsigned_sha" ]; then
  pass "the signed file less its signature is the unsigned one"
else
  flunk "the signed file less its signature is not the unsigned file $unsigned_sha"
fi

# The signed program: imports and manifest; a manifest without
# requireAdministrator fails that check.
if bash "$source_dir/scripts/release/check_imports.sh" x86_64-w64-mingw32-objdump "$out/SetUp.exe" \
     >"$tmp/imports.log" &&
   python3 "$source_dir/scripts/release/pe_check.py" manifest "$out/SetUp.exe" >"$tmp/manifest.log" 2>&1; then
  pass "the signed SetUp.exe passes the import and manifest checks"
else
  flunk "the signed SetUp.exe fails a check:"; cat "$tmp/imports.log" "$tmp/manifest.log"
fi
python3 - "$out/SetUp.exe" "$tmp/as_invoker.exe" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
old = b'level="requireAdministrator"'
assert data.count(old) == 1
open(sys.argv[2], "wb").write(data.replace(old, b'level="asInvoker"' + b" " * (len(old) - 17)))
EOF
if python3 "$source_dir/scripts/release/pe_check.py" manifest "$tmp/as_invoker.exe" >/dev/null 2>&1; then
  flunk "the manifest check passes a program that does not ask for administrator rights"
else
  pass "the manifest check fails a program that does not ask for administrator rights"
fi

# Reproducible: the link time stamp is the commit's time, and the program is
# the ordinary build's, stripped, but for the header's time stamp and
# checksum, though built in another folder from an exported copy (compared
# only when the working tree holds the commit's sources of SetUp.exe). The
# commit and source date are the ones the notes give: HEAD may have moved.
commit=$(sed -n '1s/.* of commit \([0-9a-f]\{40\}\)$/\1/p' "$out/RELEASE.txt")
epoch=$(sed -n 's/^Source date: \([0-9]\{1,\}\) .*/\1/p' "$out/RELEASE.txt")
if [ -n "$commit" ] && [ "$epoch" = "$(git -C "$source_dir" log -1 --format=%ct "$commit")" ]; then
  pass "the notes name the commit $commit and its time $epoch"
else
  flunk "the notes name commit '$commit', source date '$epoch'"
  epoch=$(git -C "$source_dir" log -1 --format=%ct HEAD)
fi
stamp=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(); print(struct.unpack_from("<I", d, struct.unpack_from("<I", d, 60)[0] + 8)[0])' "$tmp/unsigned.exe")
if [ "$stamp" = "$epoch" ]; then
  pass "the PE time stamp is the commit's time ($epoch)"
else
  flunk "the PE time stamp is $stamp, the commit's time $epoch"
fi
program_sources=(CMakeLists.txt cmake core platform text ui resources)
if ! git -C "$source_dir" diff --quiet "$commit" -- "${program_sources[@]}" ||
   [ -n "$(git -C "$source_dir" ls-files --others --exclude-standard -- "${program_sources[@]}")" ]; then
  echo "skipped: the comparison with the ordinary build, whose sources of SetUp.exe differ from the commit's"
else
  cp "$built_exe" "$tmp/ordinary.exe"
  x86_64-w64-mingw32-strip "$tmp/ordinary.exe"
  if python3 - "$tmp/ordinary.exe" "$tmp/unsigned.exe" <<'EOF'
import struct, sys
a, b = (bytearray(open(p, "rb").read()) for p in sys.argv[1:])
for data in (a, b):
    header = struct.unpack_from("<I", data, 60)[0]
    data[header + 8:header + 12] = bytes(4)    # time stamp
    data[header + 88:header + 92] = bytes(4)   # checksum
sys.exit(a != b)
EOF
  then
    pass "the release's SetUp.exe is the ordinary build's, stripped (time stamp and checksum aside)"
  else
    flunk "the release's SetUp.exe differs from the ordinary build's beyond the time stamp and checksum"
  fi
fi

# ---- The zip, read back -------------------------------------------------------
if python3 "$here/check_zip.py" "$zip" "$payload" "$out/SetUp.exe" "$epoch" >"$tmp/listing.txt" 2>"$tmp/zip.log" &&
   grep -q '^Data/Quorin扩展绘图库/样板/图框.dwt ' "$tmp/listing.txt"; then
  pass "the zip read back: names, times, order, attributes and contents"
  cat "$tmp/listing.txt"
else
  flunk "the zip read back:"; cat "$tmp/listing.txt" "$tmp/zip.log"
fi
# Unpacked by real unpackers: Info-ZIP's unzip, and 7-Zip where it is installed.
unpack() {
  local name=$1
  shift
  rm -rf "$tmp/unpacked.$name"
  mkdir "$tmp/unpacked.$name"
  if ! (cd "$tmp/unpacked.$name" && "$@" "$zip") >"$tmp/unpack.log" 2>&1; then
    flunk "$name cannot unpack the zip:"; cat "$tmp/unpack.log"
  elif diff -r -x Uninstall.exe "$payload" "$tmp/unpacked.$name/Data" >"$tmp/diff.log" 2>&1 &&
       cmp -s "$out/SetUp.exe" "$tmp/unpacked.$name/SetUp.exe" &&
       osslsigncode verify -CAfile "$pki/ca.pem" -in "$tmp/unpacked.$name/Data/Uninstall.exe" >"$tmp/diff.log" 2>&1 &&
       [ "$(ls "$tmp/unpacked.$name")" = "$(printf 'Data\nSetUp.exe')" ]; then
    pass "$name unpacks SetUp.exe beside Data, the payload's tree and names, and the signed Uninstall.exe in Data"
  else
    flunk "$name unpacks something else:"; cat "$tmp/diff.log"; ls -R "$tmp/unpacked.$name" | head -30
  fi
}
unpack unzip env LC_ALL=C.UTF-8 unzip -q
if command -v 7z >/dev/null; then unpack 7-Zip env LC_ALL=C.UTF-8 7z x -bso0 -bsp0; else echo "skipped: 7-Zip is not installed"; fi

# ---- The signed program starts under Wine and shows its dialog ---------------
x86_64-w64-mingw32-gcc -municode -O2 -s -o "$tmp/dialog_probe.exe" "$here/dialog_probe.c" -luser32
windows_path="Z:$(printf '%s' "$tmp/unpacked.unzip/SetUp.exe" | tr / '\\')"
if "$source_dir/scripts/wine-run.sh" "$wine_state" "$tmp/dialog_probe.exe" "$windows_path" >"$tmp/wine.log" 2>&1; then
  pass "the signed SetUp.exe, unpacked from the zip, shows its dialog under Wine and ends when it is closed"
else
  flunk "the signed SetUp.exe under Wine:"; cat "$tmp/wine.log"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
