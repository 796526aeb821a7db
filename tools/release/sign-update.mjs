#!/usr/bin/env node
// Signs a release for the updater.
//
//   node tools/release/sign-update.mjs PRIVATE-KEY.pem MANIFEST ARCHIVE
//     Writes the archive's SHA-256 into the manifest as `sha256` (the manifest
//     must already name the release's `build` number and the archive's `url`),
//     then writes MANIFEST.sig, the Ed25519 signature of the manifest's SHA-512
//     digest; ARCHIVE.release.sig, the signature of the SHA-512 digest of the
//     installer statement (see below); and ARCHIVE.sig, the signature of the
//     archive's own SHA-512 digest, which copies older than the statement check
//     verify. Publish all five files.
//   node tools/release/sign-update.mjs --public-key PRIVATE-KEY.pem
//     Prints the public key to build in (ORVEL_UPDATE_PUBLIC_KEY, 64 hex digits).
//
// The installer statement ties the archive to its release, so that a signed
// archive of an older release cannot be served in place of a newer one:
//   "Orvel DICOM Viewer update\nbuild <build>\nsha256 <64 lower-case hex digits>\n"
import crypto from 'node:crypto';
import fs from 'node:fs';

const fail = (message) => {
  process.stderr.write(`sign-update: ${message}\n`);
  process.exit(1);
};

const sha = (kind, bytes) => crypto.createHash(kind).update(bytes).digest();
const signDigest = (key, bytes) => crypto.sign(null, sha('sha512', bytes), key);
const readKey = (file) => crypto.createPrivateKey(fs.readFileSync(file));

function installerStatement(build, sha256Hex) {
  return `Orvel DICOM Viewer update\nbuild ${build}\nsha256 ${sha256Hex}\n`;
}

function main(args) {
  if (args[0] === '--public-key' && args.length === 2) {
    const der = crypto.createPublicKey(readKey(args[1])).export({ type: 'spki', format: 'der' });
    process.stdout.write(der.subarray(der.length - 32).toString('hex') + '\n');
    return;
  }
  if (args.length !== 3) fail('usage: sign-update.mjs PRIVATE-KEY.pem MANIFEST ARCHIVE');
  const [keyFile, manifestFile, archiveFile] = args;
  const key = readKey(keyFile);
  if (key.asymmetricKeyType !== 'ed25519') fail('the key must be an Ed25519 private key');
  let manifest;
  try {
    manifest = JSON.parse(fs.readFileSync(manifestFile, 'utf8'));
  } catch (e) {
    fail(`${manifestFile} is not JSON: ${e.message}`);
  }
  if (!manifest || typeof manifest !== 'object' || !Number.isSafeInteger(manifest.build) || manifest.build <= 0) {
    fail('the manifest must name the release\'s whole `build` number');
  }
  if (typeof manifest.url !== 'string' || !manifest.url.startsWith('https://')) fail('the manifest must name the archive\'s https `url`');
  const archive = fs.readFileSync(archiveFile);
  const digest = sha('sha256', archive).toString('hex');
  manifest.sha256 = digest;
  const text = JSON.stringify(manifest, null, 2) + '\n';
  fs.writeFileSync(manifestFile, text);
  fs.writeFileSync(manifestFile + '.sig', signDigest(key, Buffer.from(text)));
  fs.writeFileSync(archiveFile + '.release.sig', signDigest(key, Buffer.from(installerStatement(manifest.build, digest))));
  fs.writeFileSync(archiveFile + '.sig', signDigest(key, archive));
}

main(process.argv.slice(2));
