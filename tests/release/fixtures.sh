# What the release tests make their releases from, and how they count
# their checks; sourced.

failures=0
passes=0
pass() { passes=$((passes + 1)); echo "ok: $*"; }
flunk() { failures=$((failures + 1)); echo "FAIL: $*"; }

# make_payload DIR: a payload as vendors ship it: add-ins, fonts and the
# other files the program leaves out on purpose, the drawing library with a
# subfolder, a folder it does not copy, an empty file and an empty folder.
make_payload() {
  local data=$1 name
  mkdir -p "$data/Quorin扩展绘图库/样板" "$data/Sub.dir" "$data/empty"
  for name in Quorin2008.arx Quorin2010.arx Quorin2021.arx Quorin.prt5 Quorin.mnr 说明.txt setup.exe \
              Quorin_EN.shx Quorin_HZ.shx readme Quorin扩展绘图库.zip; do
    printf 'stand-in for %s\r\n' "$name" >"$data/$name"
  done
  head -c 200000 /dev/urandom >"$data/Quorin2021.arx"  # stored, not deflated
  printf 'drawing\r\n' >"$data/Quorin扩展绘图库/drawing1.dwg"
  printf 'template\r\n' >"$data/Quorin扩展绘图库/样板/图框.dwt"
  printf 'not copied\r\n' >"$data/Sub.dir/inner.arx"
  : >"$data/empty.txt"
}

# make_pki DIR: a throwaway CA (ca.pem) and a code-signing certificate it
# issued, in a PKCS#12 file (signer.p12) whose password is in `password`.
make_pki() {
  local pki=$1
  mkdir -p "$pki"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$pki/ca.key" -out "$pki/ca.pem" -days 2 \
    -subj "/CN=Quorin Throwaway CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout "$pki/signer.key" -out "$pki/signer.csr" \
    -subj "/CN=Quorin Test Publisher" 2>/dev/null
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$pki/ext"
  openssl x509 -req -in "$pki/signer.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" -CAcreateserial \
    -out "$pki/signer.pem" -days 2 -extfile "$pki/ext" 2>/dev/null
  printf 'correct horse 电池\n' >"$pki/password"
  openssl pkcs12 -export -inkey "$pki/signer.key" -in "$pki/signer.pem" -certfile "$pki/ca.pem" \
    -passout "file:$pki/password" -out "$pki/signer.p12"
}
