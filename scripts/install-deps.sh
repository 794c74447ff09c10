#!/usr/bin/env bash
# Installs everything the build and the tests need, from Debian's packages.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  cmake ninja-build make g++ pkg-config
  mingw-w64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth x11-utils
  locales googletest
  fonts-wqy-zenhei fonts-wqy-microhei
  python3 openssl osslsigncode zip unzip p7zip-full
  clang libclang-rt-dev
  git nodejs
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# zh_CN.UTF-8 makes Wine's ANSI code page 936, the code page of the target
# systems; en_US.UTF-8 (code page 1252) is the second locale the end-to-end
# scenarios also run in, to prove the program does not depend on it.
ensure_locale() {
  local name=$1 pattern
  pattern="^${name%%.*}\.utf-\?8$"
  locale -a 2>/dev/null | grep -qi "$pattern" && return 0
  echo "install-deps: generating $name"
  if [ -f /etc/locale.gen ] && grep -q "^# *$name UTF-8" /etc/locale.gen; then
    $SUDO sed -i "s/^# *$name UTF-8/$name UTF-8/" /etc/locale.gen
  elif ! grep -q "^$name UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "$name UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null
}
ensure_locale zh_CN.UTF-8
ensure_locale en_US.UTF-8

# The validator of the hosted workflow (.github/workflows/ci.yml), from the
# npm registry: scripts/test.sh checks the workflow with it.
# Debian's npm, unless an npm is there already (Node.js from elsewhere
# brings its own, which Debian's package conflicts with).
ACTION_VALIDATOR_VERSION=0.6.0
if ! command -v npm >/dev/null; then
  echo "install-deps: installing npm"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends npm >/dev/null
fi
installed=$(cat "$(npm root -g)/@action-validator/cli/package.json" 2>/dev/null || true)
if ! grep -q "\"version\": *\"$ACTION_VALIDATOR_VERSION\"" <<<"$installed" || ! command -v action-validator >/dev/null; then
  echo "install-deps: installing @action-validator/cli $ACTION_VALIDATOR_VERSION"
  $SUDO npm install -g --no-fund --no-audit --loglevel=error "@action-validator/cli@$ACTION_VALIDATOR_VERSION" >/dev/null
fi
