#!/bin/sh
# Signs update files for publishing: for each FILE writes FILE.sig, the
# Ed25519 signature (64 raw bytes) of the file's SHA-512 digest, which is what
# the program checks against its built-in public key. Sign the manifest
# (latest-dicom-linux.json) and the archive it names.
#   tools/release/sign-update.sh PRIVATE-KEY.pem FILE...
# The public key to build in (ORVEL_UPDATE_PUBLIC_KEY, 64 hex digits):
#   openssl pkey -in PRIVATE-KEY.pem -pubout -outform DER | tail -c 32 | od -An -tx1 | tr -d ' \n'
set -eu
key=$1
shift
for file in "$@"; do
  digest=$(mktemp)
  openssl dgst -sha512 -binary -- "$file" > "$digest"
  openssl pkeyutl -sign -rawin -inkey "$key" -in "$digest" -out "$file.sig"
  rm -f -- "$digest"
done
