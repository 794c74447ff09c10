#!/usr/bin/env bash
# Makes the release a vendor ships, from the commit checked out and a payload
# folder:
#
#   scripts/release.sh --payload DIR --out DIR
#       [--url URL (--pkcs12 FILE | --pkcs11-module LIB --pkcs11-cert ID --key ID [--pkcs11-engine LIB])
#        (--password-file FILE | --password-env VAR) [--timestamp-url URL] [--ca-file FILE]]
#
# --out DIR (new, or empty) receives Quorin-<version>.zip (SetUp.exe beside
# Data, the payload folder copied whole with Uninstall.exe added), the same
# SetUp.exe on its own,
# SHA256SUMS over both, and RELEASE.txt, the notes. All of it is made in a
# folder beside DIR and renamed to DIR at the end, in one step that fails
# when anything has appeared at DIR meanwhile (a folder, a link, a file: it
# is left as it is, and nothing goes into it). A release that stops leaves
# nothing behind.
#
# In order, each step stopping the release with a message when it fails:
#   1. the payload: Quorin2010.arx at its top (any letter case), and no
#      Uninstall.exe there (the release brings its own); no link
#      anywhere; no version control's .git, .svn or .hg (any letter case)
#      anywhere; every name UTF-8 on this disk and held by code page 936 (and
#      by Windows); the certificate opens with its password.
#   2. SetUp.exe, and Uninstall.exe for Data, built from the commit (HEAD, exported with git archive: what
#      the working tree has changed is not in it) in a fresh build folder,
#      linked lean (-DQUORIN_REQUIRE_LEAN_LINK=ON: another toolchain stops it),
#      and stripped, with SOURCE_DATE_EPOCH the commit's time: the same commit
#      gives the same bytes in any folder.
#   3. each signed with Authenticode SHA-256 by osslsigncode and verified, when a
#      certificate is given (the password as below); without one it is
#      UNSIGNED, NOT FOR DISTRIBUTION, and says so.
#   4. each file to ship checked: a 64-bit GUI program importing system DLLs
#      only (scripts/release/check_imports.sh) whose manifest asks for
#      administrator rights (scripts/release/pe_check.py).
#   5. the zip written (scripts/release/release_zip.py says how), named
#      after the version the build gives (project()'s VERSION in
#      CMakeLists.txt, read from the build folder's SetUp.version),
#      SHA256SUMS and the notes.
# --timestamp-url adds an RFC 3161 time stamp from that server (the
# signature then outlives the certificate). --ca-file is what the signature
# is verified against (osslsigncode's default: the system's CA bundle).
#
# The password is read from its file or variable before any program runs;
# the variable is then taken out of the environment, so that no program the
# release starts (cmake, ninja and the compilers of the build, git, the
# Python helpers) inherits it. openssl (step 1) and osslsigncode (step 3)
# get it in a private file, never on a command line, that is there only
# while they run: written just before, removed right after, and removed
# too when the release stops in between, on an error or a signal.
#
# Each step is a function below; main, at the end, runs them in order.
set -euo pipefail
umask 077

product="Quorin"
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)

say() { printf 'release: %s\n' "$*" >&2; }
fail() { say "$*"; exit 1; }
usage() {
  sed -n '5,8p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# ---- What is asked for, checked before anything is built ------------------
read_options() {
  payload="" out="" url="" pkcs12="" pkcs11_module="" pkcs11_cert="" pkcs11_key="" pkcs11_engine=""
  password_file="" password_env="" timestamp_url="" ca_file=""
  local option value
  while [ $# -gt 0 ]; do
    option=$1
    case "$option" in
      --password | --pass | -pass)
        fail "a password is never taken on the command line (other users see it in the process list): use --password-file FILE or --password-env VAR" ;;
      --payload | --out | --url | --pkcs12 | --pkcs11-module | --pkcs11-cert | --key | --pkcs11-engine | \
        --password-file | --password-env | --timestamp-url | --ca-file)
        [ $# -ge 2 ] && [ -n "$2" ] || fail "$option needs a value"
        value=$2
        shift 2 ;;
      -h | --help) usage ;;
      *) say "unknown option $option"; usage ;;
    esac
    case "$option" in
      --payload) payload=$value ;;
      --out) out=$value ;;
      --url) url=$value ;;
      --pkcs12) pkcs12=$value ;;
      --pkcs11-module) pkcs11_module=$value ;;
      --pkcs11-cert) pkcs11_cert=$value ;;
      --key) pkcs11_key=$value ;;
      --pkcs11-engine) pkcs11_engine=$value ;;
      --password-file) password_file=$value ;;
      --password-env) password_env=$value ;;
      --timestamp-url) timestamp_url=$value ;;
      --ca-file) ca_file=$value ;;
    esac
  done
  [ -n "$payload" ] || fail "no payload folder: give --payload DIR (the Data folder that goes beside SetUp.exe)"
  [ -n "$out" ] || fail "no output folder: give --out DIR"
}

# Sets `signing` to pkcs12, pkcs11 or nothing, once the options go together.
check_signing_options() {
  signing=""
  if [ -n "$pkcs12" ] && [ -n "$pkcs11_module$pkcs11_cert$pkcs11_key" ]; then
    fail "give either --pkcs12 or the --pkcs11-* options, not both"
  elif [ -n "$pkcs12" ]; then
    signing=pkcs12
    [ -n "$password_file$password_env" ] || fail "--pkcs12 needs its password: --password-file FILE or --password-env VAR"
  elif [ -n "$pkcs11_module$pkcs11_cert$pkcs11_key$pkcs11_engine" ]; then
    signing=pkcs11
    [ -n "$pkcs11_module" ] && [ -n "$pkcs11_cert" ] && [ -n "$pkcs11_key" ] ||
      fail "a token needs all of --pkcs11-module LIB, --pkcs11-cert ID and --key ID"
  elif [ -n "$password_file$password_env$timestamp_url$ca_file$url" ]; then
    fail "--password-file, --password-env, --url, --timestamp-url and --ca-file go with a certificate (--pkcs12 or --pkcs11-*)"
  fi
  [ -z "$password_file" ] || [ -z "$password_env" ] || fail "give --password-file or --password-env, not both"
  if [ -n "$signing" ]; then
    [ -n "$url" ] || fail "signing needs the product's web address: --url URL (shown with the signature)"
    local file
    for file in "$pkcs12" "$pkcs11_module" "$pkcs11_engine" "$password_file" "$ca_file"; do
      if [ -n "$file" ] && { [ ! -f "$file" ] || [ ! -r "$file" ]; }; then
        fail "$file: no such file (or it cannot be read)"
      fi
    done
    if [ -n "$password_env" ]; then
      [[ "$password_env" =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] || fail "--password-env takes the name of a variable, not '$password_env'"
      [ "${!password_env+set}" = set ] || fail "the variable $password_env that should hold the password is not set"
    fi
  fi
}

# The password is read here, before this script starts any program, and kept
# in a shell variable that no program started from here inherits: the
# variable it came in is taken out of the environment, so neither the build
# (cmake, ninja, the compilers) nor the helpers see it. Only osslsigncode and
# openssl get it, in a private file that exists while they run (below).
take_password() {
  if [ -n "$password_env" ]; then
    password=${!password_env}
    export -n "$password_env"
  else
    password=""
    if [ -n "$password_file" ]; then
      # Its first line: a file ending in a newline works too.
      IFS= read -r password <"$password_file" || [ -n "$password" ] || fail "$password_file is empty"
    fi
  fi
  export -n password
}

# An empty folder given as --out makes way for the release at the end; a
# new one must still be new then.
check_output_folder() {
  out_given_empty=""
  if [ -e "$out" ] || [ -L "$out" ]; then
    [ -d "$out" ] && [ ! -L "$out" ] || fail "$out exists and is not a folder"
    [ -z "$(ls -A "$out")" ] || fail "$out holds files already: give a new or empty folder"
    out_given_empty=yes
  fi
  out_parent=$(dirname "$out")
  [ -d "$out_parent" ] || fail "$out_parent: no such folder (the output folder goes into it)"
}

check_tools() {
  local tools=(git cmake ninja python3 sha256sum x86_64-w64-mingw32-strip x86_64-w64-mingw32-objdump)
  [ -n "$signing" ] && tools+=(osslsigncode openssl)
  local tool
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/install-deps.sh"
  done
}

# Everything made goes below $work (removed at the end, whatever happens) or
# into $staging, beside the output folder, which becomes it at the end.
# Bash runs the EXIT trap when HUP, INT or TERM ends the script too.
make_work_folder() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/quorin-release.XXXXXX")
  staging=""
  secret="$work/secret"
  trap cleanup EXIT
}
cleanup() { rm -f "$secret"; rm -rf "$work" ${staging:+"$staging"}; }

# The password goes to openssl and osslsigncode in a file only this user can
# read, written (by the shell itself: printf is no program) just before they
# read it and removed right after: it is not there while the release builds.
write_secret() { printf '%s' "$password" >"$secret"; }

# ---- 1. The certificate and the payload ---------------------------------------
check_certificate() {
  if [ "$signing" = pkcs12 ]; then
    # A wrong password stops the release now rather than after the build.
    write_secret
    local opens=yes
    if ! openssl pkcs12 -in "$pkcs12" -passin "file:$secret" -noout 2>"$work/pkcs12.log" &&
       ! openssl pkcs12 -legacy -in "$pkcs12" -passin "file:$secret" -noout 2>>"$work/pkcs12.log"; then
      opens=""
    fi
    rm -f "$secret"
    [ -n "$opens" ] ||
      fail "$pkcs12 does not open with the password given (or is not a PKCS#12 file): $(tail -n 1 "$work/pkcs12.log")"
  fi
  if [ -z "$signing" ]; then
    say "no certificate given: SetUp.exe will be UNSIGNED, NOT FOR DISTRIBUTION (Windows shows no publisher for it)"
  fi
}

check_payload() {
  python3 "$here/release/release_zip.py" check "$payload" >&2 || exit 1
}

# ---- 2. The program, built from the commit -------------------------------------
# SetUp.exe and Uninstall.exe. Sets commit, SOURCE_DATE_EPOCH, link_kind and
# version.
build_program() {
  commit=$(git -C "$repo" rev-parse --verify 'HEAD^{commit}')
  SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct "$commit")
  export SOURCE_DATE_EPOCH
  if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
    say "the working tree has changes that are not committed: they are not in this release, which is built from $commit"
  fi
  mkdir "$work/src"
  git -C "$repo" archive "$commit" | tar -x -C "$work/src"

  say "building SetUp.exe and Uninstall.exe of $commit (source date $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'))"
  if ! { cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/mingw-w64.cmake" \
           -DQUORIN_REQUIRE_LEAN_LINK=ON &&
         cmake --build "$work/build" --target SetUp Uninstall; } >"$work/build.log" 2>&1; then
    tail -n 30 "$work/build.log" >&2
    fail "SetUp.exe and Uninstall.exe could not be built (the end of the build's output is above)"
  fi
  link_kind=$(cat "$work/build/SetUp.link")
  # The version the build compiled into the program, which names the zip.
  version=$(cat "$work/build/SetUp.version")
  [[ "$version" =~ ^[0-9]+$ ]] || fail "the build gives no version (SetUp.version: '$version'): cannot name the zip"
}

# The built program $1 (SetUp or Uninstall), stripped. Sets unsigned and
# unsigned_sha.
strip_program() {
  unsigned="$work/$1.unsigned.exe"
  cp "$work/build/$1.exe" "$unsigned"
  x86_64-w64-mingw32-strip "$unsigned"
  local stamp
  stamp=$(python3 "$here/release/pe_check.py" timestamp "$unsigned")
  [ "$stamp" = "$SOURCE_DATE_EPOCH" ] ||
    fail "$1.exe's link time stamp is $stamp, not the commit's $SOURCE_DATE_EPOCH: the linker or strip ignored SOURCE_DATE_EPOCH"
  unsigned_sha=$(sha256sum "$unsigned" | cut -d' ' -f1)
  say "SHA-256 of the unsigned $1.exe: $unsigned_sha"
}

# ---- 3. Signed, when a certificate is given -----------------------------------
# The stripped program $1 (SetUp or Uninstall). Sets program (the file to
# ship), and signed_sha, signer and verified when it is signed.
sign_program() {
  program="$work/$1.exe"
  signed_sha="" signer="" verified=""
  if [ -z "$signing" ]; then
    cp "$unsigned" "$program"
    return
  fi
  local sign=(osslsigncode sign -h sha256 -n "$product" -i "$url")
  [ -z "$timestamp_url" ] || sign+=(-ts "$timestamp_url")
  if [ "$signing" = pkcs12 ]; then
    sign+=(-pkcs12 "$pkcs12")
  else
    [ -z "$pkcs11_engine" ] || sign+=(-pkcs11engine "$pkcs11_engine")
    sign+=(-pkcs11module "$pkcs11_module" -pkcs11cert "$pkcs11_cert" -key "$pkcs11_key")
  fi
  if [ -n "$password" ]; then
    write_secret
    sign+=(-readpass "$secret")
  fi
  local signed=yes
  "${sign[@]}" -in "$unsigned" -out "$program" >"$work/sign.log" 2>&1 || signed=""
  rm -f "$secret"
  if [ -z "$signed" ]; then
    cat "$work/sign.log" >&2
    fail "osslsigncode could not sign $1.exe (its output is above)"
  fi
  local verify=(osslsigncode verify)
  [ -z "$ca_file" ] || verify+=(-CAfile "$ca_file")
  if ! "${verify[@]}" -in "$program" >"$work/verify.log" 2>&1; then
    cat "$work/verify.log" >&2
    fail "the signature of $1.exe does not verify (osslsigncode's output is above)"
  fi
  verified=$(cat "$work/verify.log")
  signer=$(sed -n 's/^[[:space:]]*Subject: //p' "$work/verify.log" | head -n 1)
  signed_sha=$(sha256sum "$program" | cut -d' ' -f1)
  say "signed by $signer; the signature verifies"
  say "SHA-256 of the signed $1.exe: $signed_sha"
}

# ---- 4. The file to ship, checked -------------------------------------------------
check_program() {
  bash "$here/release/check_imports.sh" x86_64-w64-mingw32-objdump "$program" >&2 ||
    fail "$1.exe fails the import check (above)"
  python3 "$here/release/pe_check.py" manifest "$program" >&2 || fail "$1.exe fails the manifest check (above)"
}

# Uninstall.exe, made as SetUp.exe is, for Data in the zip. Sets
# uninstaller (the file to ship) and uninstaller_sha (unsigned).
ship_uninstaller() {
  strip_program Uninstall
  sign_program Uninstall
  check_program Uninstall
  uninstaller=$program
  uninstaller_sha=$unsigned_sha
}

# ---- 5. The zip, the sums, the notes ----------------------------------------------
write_release() {
  zip_name="$product-$version.zip"
  staging=$(mktemp -d "$out_parent/.quorin-release.XXXXXX")
  python3 "$here/release/release_zip.py" write --program "$program" --uninstaller "$uninstaller" --payload "$payload" \
    --epoch "$SOURCE_DATE_EPOCH" --out "$staging/$zip_name" >&2 || fail "the zip could not be written"
  cp "$program" "$staging/SetUp.exe"
  (cd "$staging" && sha256sum "$zip_name" SetUp.exe >SHA256SUMS)
  write_notes >"$staging/RELEASE.txt"
}

write_notes() {
  echo "$product $version, SetUp.exe of commit $commit"
  echo "Source date: $SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC')), the link time stamp and every zip entry's time"
  echo "Link: $link_kind"
  echo
  if [ -n "$signing" ]; then
    echo "Signed (Authenticode, SHA-256) by: $signer"
    echo "Product: $product, $url"
    if [ -n "$timestamp_url" ]; then
      echo "Time stamp (RFC 3161) from: $timestamp_url"
    else
      echo "No time stamp: the signature is valid only as long as the certificate is"
    fi
  else
    echo "UNSIGNED: NOT FOR DISTRIBUTION."
    echo "Windows shows no publisher for an unsigned SetUp.exe in the elevation prompt;"
    echo "it cannot be told from a replaced one. Sign the release before shipping it."
  fi
  echo
  echo "SHA-256 of SetUp.exe unsigned: $unsigned_sha"
  [ -z "$signed_sha" ] || echo "SHA-256 of SetUp.exe signed:   $signed_sha"
  echo "SHA-256 of Data/Uninstall.exe unsigned: $uninstaller_sha"
  echo "(SHA256SUMS covers $zip_name and SetUp.exe as shipped.)"
  if [ -n "$verified" ]; then
    echo
    echo "osslsigncode verify:"
    printf '%s\n' "$verified" | sed 's/^/  /'
  fi
}

# ---- Into place ------------------------------------------------------------------
# The release takes the output folder's name in one rename that fails when
# anything is there (scripts/release/place.py): it never lands inside a
# folder, or the folder a link leads to, that appeared meanwhile, and
# replaces nothing. The empty folder given is removed first (only if it is
# still an empty folder); whatever took its place stops the release.
place_release() {
  chmod 755 "$staging"
  chmod 644 "$staging"/*
  if [ -n "$out_given_empty" ] && [ -d "$out" ] && [ ! -L "$out" ]; then
    rmdir "$out" 2>/dev/null ||
      fail "$out holds files now (it was empty when the release began): it is left as it is, and the release is not made"
  fi
  python3 "$here/release/place.py" "$staging" "$out" || exit 1
  staging=""
  say "made $out: $zip_name, SetUp.exe, SHA256SUMS, RELEASE.txt"
  [ -n "$signing" ] || say "SetUp.exe is UNSIGNED, NOT FOR DISTRIBUTION"
}

main() {
  read_options "$@"
  check_signing_options
  take_password
  check_output_folder
  check_tools
  make_work_folder
  check_certificate
  check_payload
  build_program
  ship_uninstaller
  strip_program SetUp
  sign_program SetUp
  check_program SetUp
  write_release
  place_release
}

main "$@"
